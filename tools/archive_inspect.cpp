#include "tools/archive_inspect.h"

#include "archive/compressed_block.h"
#include "archive/corrupt_archive.h"
#include "archive/file_entry.h"
#include "archive/header_reader.h"
#include "core32/buffer.h"
#include "core32/fatal.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

void raise_reader_failure(const char* message)
{
    throw ReaderFailure(message);
}

bool read_whole_file(const std::string& path, Bytes& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int32_t i32_at(const Bytes& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(bytes[offset + i]) << (8 * i);
    return static_cast<int32_t>(value);
}

std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string text_of(const String& text)
{
    return std::string(text.c_str(), static_cast<size_t>(text.length()));
}

std::string corrupt(int code, const std::string& what)
{
    return what + " (corrupt archive, error code " + std::to_string(code) + ")";
}

// The archive's stored name at the cursor, without moving it: for messages about
// an entry that the reader refuses.
std::string peek_name(Buffer& data)
{
    int32_t start = data.cursor();
    String name;
    data.read_string(name);
    data.seek(start);
    return text_of(name);
}

// Fills the data area from FILE's first piece and the continuation files,
// as the setup program does: the next disk only while the total is below data_size.
bool load_data_area(const std::string& path, const Bytes& file, size_t first_piece, Inspection& result, Bytes& data)
{
    data.assign(file.begin() + first_piece, file.end() - 4);
    result.pieces.push_back(path);
    int64_t data_size = result.header.data_size;
    for (int disk = 2; data.empty() || static_cast<int64_t>(data.size()) < data_size; ++disk) {
        std::string name = "Disk" + std::to_string(disk) + ".QVN";
        std::string disk_path = folder_of(path) + "/" + name;
        Bytes piece;
        if (!read_whole_file(disk_path, piece)) {
            result.failures.push_back("data area: " + name + " is missing beside " + path + " (" +
                                      std::to_string(data_size - static_cast<int64_t>(data.size())) +
                                      " more bytes are needed)");
            return false;
        }
        if (piece.empty()) {
            result.failures.push_back("data area: " + name + " is empty");
            return false;
        }
        result.pieces.push_back(disk_path);
        data.insert(data.end(), piece.begin(), piece.end());
    }
    return true;
}

void read_entries(Buffer& data, Inspection& result)
{
    uint32_t flags = result.header.flags;
    for (int32_t index = 1; index <= result.header.file_count; ++index) {
        std::string name = peek_name(data);
        InspectedEntry inspected;
        try {
            // Checksums are compared below, so that every bad entry is named.
            FileEntry entry = read_file_entry(data, flags & ~FLAG_CHECKSUMS);
            EntryRecord& record = inspected.record;
            record.name = text_of(entry.name);
            record.type = entry.type;
            record.attributes = entry.attributes;
            record.content.assign(entry.content, entry.content + entry.content_size);
            record.date = entry.date;
            record.label = text_of(entry.label);
            inspected.stored_checksum = entry.content_checksum;
            inspected.checksum_ok = block_checksum(entry.content, entry.content_size) == entry.content_checksum;
        } catch (const ReaderFailure& failure) {
            std::string message = describe_fatal_message(failure.what());
            if (std::strstr(failure.what(), "Error code: 120"))
                message = "the name \"" + name +
                          "\" would leave its destination folder (absolute, drive, colon or ..); "
                          "refused, " + message;
            result.failures.push_back("entry " + std::to_string(index) + " \"" + name + "\": " + message);
            return;
        }
        if (!inspected.checksum_ok)
            result.failures.push_back(
                corrupt(CORRUPT_ENTRY_CHECKSUM, "entry " + std::to_string(index) + " \"" + inspected.record.name +
                                                    "\": the content does not match its checksum"));
        result.entries.push_back(std::move(inspected));
    }
    result.entries_complete = true;
}

} // namespace

ThrowingReader::ThrowingReader()
{
    set_fatal_error_handler(&raise_reader_failure);
}

ThrowingReader::~ThrowingReader()
{
    set_fatal_error_handler(nullptr);
}

std::string describe_fatal_message(const std::string& message)
{
    size_t code = message.find("Error code: ");
    if (code != std::string::npos && message.find("corrupt") != std::string::npos)
        return "corrupt archive, error code " + message.substr(code + 12);
    std::string line = message;
    for (char& c : line) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return line;
}

Inspection inspect_archive(const std::string& path)
{
    ThrowingReader throwing;
    Inspection result;
    Bytes file;
    if (!read_whole_file(path, file)) {
        result.failures.push_back("cannot read " + path);
        return result;
    }
    if (file.size() < 4) {
        result.failures.push_back(path + " is too short to be a setup program");
        return result;
    }
    int32_t offset = i32_at(file, file.size() - 4);
    result.archive_offset = offset;
    if (offset == 0) {
        result.failures.push_back(path + " holds no archive: it is a bare setup program (trailer 0)");
        return result;
    }
    if (offset < 0) {
        result.failures.push_back(corrupt(CORRUPT_TRAILER, "the trailer is negative"));
        return result;
    }
    size_t end = file.size() - 4;
    if (static_cast<size_t>(offset) + ARCHIVE_PREAMBLE_SIZE > end ||
        static_cast<uint32_t>(i32_at(file, offset)) != ARCHIVE_MAGIC) {
        result.failures.push_back(corrupt(CORRUPT_MAGIC, "no archive magic at the offset the trailer gives"));
        return result;
    }
    int32_t header_size = i32_at(file, offset + 4);
    result.header_block_size = header_size;
    result.key = static_cast<uint32_t>(i32_at(file, offset + 8));
    size_t header_start = static_cast<size_t>(offset) + ARCHIVE_PREAMBLE_SIZE;
    if (header_size <= 0 || static_cast<size_t>(header_size) > end - header_start) {
        result.failures.push_back(
            corrupt(CORRUPT_HEADER_SIZE, header_size <= 0 ? "the header block size is not positive"
                                                           : "the header block runs past the end of the file"));
        return result;
    }

    Buffer block;
    block.write(file.data() + header_start, header_size);
    try {
        // The setup program's reader tests the checksum only with FLAG_CHECKSUMS.
        read_header(block, result.key, result.header);
    } catch (const ReaderFailure& failure) {
        result.failures.push_back("header: " + describe_fatal_message(failure.what()) +
                                  (std::strstr(failure.what(), "Error code: 25")
                                       ? " (the decoded header does not match its checksum)"
                                       : ""));
        return result;
    }
    result.header_read = true;
    {
        Bytes head(file.begin() + header_start, file.begin() + header_start + 4);
        uint32_t first = static_cast<uint32_t>(i32_at(head, 0)) ^ result.key;
        result.header_compressed = header_size > COMPRESSED_MIN_BLOCK && first == COMPRESSED_MAGIC;
    }
    if (!(result.header.flags & FLAG_CHECKSUMS))
        result.notes.push_back("header checksum not tested: the archive was built without checksums");

    uint32_t stub_checksum = archive_checksum(file.data(), static_cast<size_t>(offset));
    if (stub_checksum != result.header.stub_checksum)
        result.failures.push_back(corrupt(CORRUPT_STUB_CHECKSUM, "stub: the program in front of the archive "
                                                                 "does not match its checksum"));

    Bytes stored;
    if (!load_data_area(path, file, header_start + header_size, result, stored))
        return result;
    result.data_bytes_read = static_cast<int64_t>(stored.size());
    if (result.data_bytes_read != result.header.data_size) {
        result.failures.push_back("data area: " + std::to_string(result.data_bytes_read) +
                                  " bytes were read, the header gives " + std::to_string(result.header.data_size));
        return result;
    }

    Buffer data;
    if (!stored.empty())
        data.write(stored.data(), static_cast<int32_t>(stored.size()));
    try {
        decode_data_area(data, result.header.flags);
    } catch (const ReaderFailure& failure) {
        result.failures.push_back("data area: " + describe_fatal_message(failure.what()));
        return result;
    }
    read_entries(data, result);
    return result;
}
