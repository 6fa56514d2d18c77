#include "tools/archive_writer.h"

#include "archive/archive_header.h"
#include "archive/archive_layout.h"
#include "archive/compressed_block.h"
#include "archive/header_reader.h"
#include "archive/pe_signature.h"
#include "archive/record_fields.h"
#include "core32/buffer.h"
#include "tools/build_error.h"
#include "tools/compressor.h"
#include "tools/name_messages.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Writes a record's fields in their stored order (archive/record_fields.h).
class FieldWriter {
public:
    FieldWriter(Bytes& out, std::string record) : out_(out), record_(std::move(record)) {}
    void word(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void int32(int32_t value) { word(static_cast<uint32_t>(value)); }
    void date(const FileDate& date) { visit_date_fields(date, *this); }
    void name(const std::string& text) { put_text(text); }
    void text(const std::string& text) { put_text(text); }

private:
    // A text: its bytes and one zero byte. A zero byte inside would end the text
    // early for the reader, so the writer refuses it.
    void put_text(const std::string& text)
    {
        if (text.find('\0') != std::string::npos)
            throw BuildError(record_ + ": the text that starts " + quoted_name(text.substr(0, text.find('\0'))) +
                             " holds a zero byte, which would end it early");
        out_.insert(out_.end(), text.begin(), text.end());
        out_.push_back(0);
    }

    Bytes& out_;
    std::string record_; // the record, for the message
};

// An entry's fields as they are stored: its content's size and checksum computed.
struct StoredEntryFields {
    const std::string& name;
    uint32_t type;
    uint32_t attributes;
    int32_t content_size;
    uint32_t content_checksum;
    const FileDate& date;
    const std::string& label;
};

int32_t checked_size(size_t size, const char* what)
{
    if (size > static_cast<size_t>(INT32_MAX) - 64)
        throw BuildError(std::string(what) + " is too large for the archive (2 GiB at most)");
    return static_cast<int32_t>(size);
}

// A compressed block that the reader recognises: longer than 5 bytes. Only an
// empty input compresses to less, and a long literal of length 0 keeps it valid.
Bytes compress(const Bytes& data, int level, ParseProgress* progress = nullptr)
{
    Bytes block = compress_block(data.data(), data.size(), level, progress);
    if (block.size() <= static_cast<size_t>(COMPRESSED_MIN_BLOCK)) {
        block.resize(COMPRESSED_MAGIC_SIZE);
        block.insert(block.end(), {0, 0, 0});
    }
    return block;
}

} // namespace

uint32_t archive_checksum(const uint8_t* data, size_t size)
{
    Buffer buffer;
    if (size > 0)
        buffer.write(data, checked_size(size, "a checksummed block"));
    return buffer.checksum();
}

Bytes encode_header(const HeaderRecord& header)
{
    Bytes out;
    FieldWriter writer(out, "the header");
    visit_header_fields(header, writer);
    return out;
}

namespace {

void append_entry(Bytes& out, const EntryRecord& entry)
{
    const StoredEntryFields fields{entry.name,
                                   entry.type,
                                   entry.attributes,
                                   checked_size(entry.content.size(), entry.name.c_str()),
                                   archive_checksum(entry.content),
                                   entry.date,
                                   entry.label};
    // Named up to a zero byte, which the message could not carry.
    FieldWriter writer(out, "the entry " + quoted_name(entry.name.substr(0, entry.name.find('\0'))));
    visit_entry_head(fields, writer);
    out.insert(out.end(), entry.content.begin(), entry.content.end());
    visit_entry_tail(fields, writer);
}

} // namespace

Bytes encode_entry(const EntryRecord& entry)
{
    Bytes out;
    append_entry(out, entry);
    return out;
}

Bytes encode_data_area(std::vector<EntryRecord> entries, uint32_t flags, int level, BuildProgress* progress)
{
    // Room for every entry at once (the fields are a few dozen bytes besides the
    // texts): the data area is never copied as it grows.
    size_t room = 0;
    for (const EntryRecord& entry : entries)
        room += entry.content.size() + entry.name.size() + entry.label.size() + 64;
    Bytes decoded;
    decoded.reserve(room);
    for (EntryRecord& entry : entries) {
        append_entry(decoded, entry);
        Bytes().swap(entry.content);
        checked_size(decoded.size(), "the data area");
    }
    if (!(flags & FLAG_COMPRESSED)) {
        if (decoded.empty())
            decoded.push_back(0); // ignored: bytes after the last entry are not read
        return decoded;
    }
    if (progress)
        progress->begin("compressing", decoded.size());
    Bytes block = compress(decoded, level, progress);
    checked_size(block.size(), "the compressed data area");
    uint8_t low_byte = static_cast<uint8_t>(block.size() & 0xFF);
    for (uint8_t& byte : block)
        byte ^= low_byte;
    return block;
}

std::string disk_file_name(size_t index)
{
    return continuation_name(static_cast<int>(index) + 1).c_str();
}

void check_stored_sizes(int64_t data_area_size, int64_t program_size, int64_t limit)
{
    if (data_area_size > limit)
        throw BuildError("the stored data area would be " + std::to_string(data_area_size) +
                         " bytes, more than the " + std::to_string(limit) +
                         " an archive can hold (its size is a 32-bit number); ship the files in more than one "
                         "installer");
    if (program_size > limit)
        throw BuildError("the setup program would be " + std::to_string(program_size) + " bytes, more than the " +
                         std::to_string(limit) +
                         " it can read (its file positions are 32-bit); set [data] medium_size to place the "
                         "data area on continuation disks");
}

ArchiveImage write_archive(const Bytes& stub, const HeaderRecord& header, std::vector<EntryRecord> entries,
                           const WriteOptions& options, BuildProgress* progress)
{
    if (stub.size() < 4 || stub[stub.size() - 1] || stub[stub.size() - 2] || stub[stub.size() - 3] ||
        stub[stub.size() - 4])
        throw BuildError("the stub is not a bare setup program: it must end with four zero bytes "
                         "(an installer cannot be used as a stub)");
    if (stub[0] != 'M' || stub[1] != 'Z')
        throw BuildError("the stub is not a Windows program (it does not start with \"MZ\")");
    int32_t archive_offset = checked_size(stub.size(), "the stub");
    // Signing sets these fields of the stub's PE header; written as zero they
    // are what the reader clears, so the stub checksum holds once it is signed.
    Bytes first = stub;
    clear_signature_fields(
        find_signature_fields(first.data(), std::min(archive_offset, PE_HEADER_READ_SIZE)), first.data(), 0,
        archive_offset);

    const int32_t file_count = checked_size(entries.size(), "the file list");
    Bytes data_area = encode_data_area(std::move(entries), header.flags, options.level, progress);

    HeaderRecord stored = header;
    stored.stub_checksum = archive_checksum(first);
    stored.file_count = file_count;
    check_stored_sizes(static_cast<int64_t>(data_area.size()), 0 /*the program file comes later*/, options.size_limit);
    stored.data_size = static_cast<int32_t>(data_area.size());
    Bytes decoded_header = encode_header(stored);
    // The key word is the decoded header's checksum, so that it also serves as
    // the header's checksum when FLAG_CHECKSUMS is set.
    uint32_t key = archive_checksum(decoded_header);
    Bytes header_block = options.compress_header ? compress(decoded_header, options.level) : decoded_header;
    Buffer scrambled;
    scrambled.write(header_block.data(), checked_size(header_block.size(), "the header"));
    scrambled.xor_key(key);

    FieldWriter preamble(first, "the preamble");
    preamble.word(ARCHIVE_MAGIC);
    preamble.int32(scrambled.size());
    preamble.word(key);
    first.insert(first.end(), scrambled.data(), scrambled.data() + scrambled.size());

    ArchiveImage image;
    size_t placed = 0;
    if (options.medium_size > 0) {
        size_t fixed = first.size() + 4;
        if (static_cast<uint64_t>(options.medium_size) < fixed)
            throw BuildError("the medium size " + std::to_string(options.medium_size) +
                             " is too small: the setup program alone (stub, header and trailer) needs " +
                             std::to_string(fixed) + " bytes");
        placed = std::min(data_area.size(), static_cast<size_t>(options.medium_size) - fixed);
    } else {
        placed = data_area.size();
    }
    check_stored_sizes(static_cast<int64_t>(data_area.size()), static_cast<int64_t>(first.size() + placed + 4),
                       options.size_limit);
    first.insert(first.end(), data_area.begin(), data_area.begin() + placed);
    FieldWriter(first, "the trailer").int32(archive_offset);
    image.files.push_back(std::move(first));
    while (placed < data_area.size()) {
        size_t piece = std::min(data_area.size() - placed, static_cast<size_t>(options.medium_size));
        image.files.emplace_back(data_area.begin() + placed, data_area.begin() + placed + piece);
        placed += piece;
    }
    return image;
}
