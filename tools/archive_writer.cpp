#include "tools/archive_writer.h"

#include "archive/archive_header.h"
#include "archive/compressed_block.h"
#include "archive/header_reader.h"
#include "archive/pe_signature.h"
#include "core32/buffer.h"
#include "tools/build_error.h"
#include "tools/compressor.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

void put_u32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put_i32(Bytes& out, int32_t value)
{
    put_u32(out, static_cast<uint32_t>(value));
}

// A text: its bytes and one zero byte. A zero byte inside would end the text early
// for the reader, so the writer refuses it.
void put_text(Bytes& out, const std::string& text, const char* what)
{
    if (text.find('\0') != std::string::npos)
        throw BuildError(std::string(what) + " contains a zero byte");
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void put_date(Bytes& out, const FileDate& date)
{
    for (int32_t field : {date.year, date.month, date.day, date.hour, date.minute, date.second})
        put_i32(out, field);
}

int32_t checked_size(size_t size, const char* what)
{
    if (size > static_cast<size_t>(INT32_MAX) - 64)
        throw BuildError(std::string(what) + " is too large for the archive (2 GiB at most)");
    return static_cast<int32_t>(size);
}

// A compressed block that the reader recognises: longer than 5 bytes. Only an
// empty input compresses to less, and a long literal of length 0 keeps it valid.
Bytes compress(const Bytes& data, int level)
{
    Bytes block = compress_block(data.data(), data.size(), level);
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

Bytes encode_header(const HeaderRecord& header, uint32_t stub_checksum, int32_t file_count,
                    int32_t data_size)
{
    Bytes out;
    put_u32(out, header.flags);
    put_date(out, header.archive_date);
    put_u32(out, stub_checksum);
    put_i32(out, file_count);
    put_i32(out, data_size);
    put_text(out, header.publisher, "the publisher");
    put_text(out, header.product_name, "the product name");
    put_text(out, header.product_start_menu, "the start-menu folder");
    put_text(out, header.default_dir, "the default directory");
    put_text(out, header.version, "the version");
    put_text(out, header.product_registry_key, "the registry key");
    put_text(out, header.welcome_text, "the welcome text");
    put_text(out, header.license_text, "the license text");
    put_text(out, header.readme_text, "the readme text");
    put_text(out, header.pre_install_batch, "the pre-install script");
    put_text(out, header.post_install_batch, "the post-install script");
    put_text(out, header.exit_batch, "the exit script");
    put_text(out, header.pre_uninstall_batch, "the pre-uninstall script");
    put_text(out, header.post_uninstall_batch, "the post-uninstall script");
    return out;
}

Bytes encode_entry(const EntryRecord& entry)
{
    Bytes out;
    put_text(out, entry.name, ("the name of " + entry.name).c_str());
    put_u32(out, entry.type);
    put_u32(out, entry.attributes);
    put_i32(out, checked_size(entry.content.size(), entry.name.c_str()));
    out.insert(out.end(), entry.content.begin(), entry.content.end());
    put_u32(out, archive_checksum(entry.content));
    put_date(out, entry.date);
    put_text(out, entry.label, ("the label of " + entry.name).c_str());
    return out;
}

Bytes encode_data_area(const std::vector<EntryRecord>& entries, uint32_t flags, int level)
{
    Bytes decoded;
    for (const EntryRecord& entry : entries) {
        Bytes stored = encode_entry(entry);
        decoded.insert(decoded.end(), stored.begin(), stored.end());
        checked_size(decoded.size(), "the data area");
    }
    if (!(flags & FLAG_COMPRESSED)) {
        if (decoded.empty())
            decoded.push_back(0); // ignored: bytes after the last entry are not read
        return decoded;
    }
    Bytes block = compress(decoded, level);
    checked_size(block.size(), "the compressed data area");
    uint8_t low_byte = static_cast<uint8_t>(block.size() & 0xFF);
    for (uint8_t& byte : block)
        byte ^= low_byte;
    return block;
}

std::string disk_file_name(size_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "Disk%zu.QVN", index + 1);
    return name;
}

ArchiveImage write_archive(const Bytes& stub, const HeaderRecord& header,
                           const std::vector<EntryRecord>& entries, const WriteOptions& options,
                           void (*progress)(const char* text))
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

    if (progress && (header.flags & FLAG_COMPRESSED))
        progress("compressing the data area");
    Bytes data_area = encode_data_area(entries, header.flags, options.level);

    Bytes decoded_header =
        encode_header(header, archive_checksum(first), checked_size(entries.size(), "the file list"),
                      checked_size(data_area.size(), "the data area"));
    // The key word is the decoded header's checksum, so that it also serves as
    // the header's checksum when FLAG_CHECKSUMS is set.
    uint32_t key = archive_checksum(decoded_header);
    Bytes header_block = options.compress_header ? compress(decoded_header, options.level) : decoded_header;
    Buffer scrambled;
    scrambled.write(header_block.data(), checked_size(header_block.size(), "the header"));
    scrambled.xor_key(key);

    put_u32(first, ARCHIVE_MAGIC);
    put_i32(first, scrambled.size());
    put_u32(first, key);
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
    first.insert(first.end(), data_area.begin(), data_area.begin() + placed);
    put_i32(first, archive_offset);
    image.files.push_back(std::move(first));
    while (placed < data_area.size()) {
        size_t piece = std::min(data_area.size() - placed, static_cast<size_t>(options.medium_size));
        image.files.emplace_back(data_area.begin() + placed, data_area.begin() + placed + piece);
        placed += piece;
    }
    return image;
}
