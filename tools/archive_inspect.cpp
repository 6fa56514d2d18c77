#include "tools/archive_inspect.h"

#include "archive/compressed_block.h"
#include "archive/corrupt_archive.h"
#include "archive/header_reader.h"
#include "archive/name_rules.h"
#include "archive/stub_checksum.h"
#include "archive/trailer_place.h"
#include "core32/fatal.h"
#include "tools/name_messages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace {

// The stub's checksum is computed over pieces of this size.
constexpr int32_t STUB_READ_SIZE = 1 << 20;
// An entry's stored content checksum and date, between its content and its label.
constexpr int32_t ENTRY_CHECKSUM_AND_DATE_SIZE = 4 + 24;

void raise_reader_failure(const char* message)
{
    throw ReaderFailure(message);
}

// The size of a regular file; -1 when there is none at path.
int64_t regular_file_size(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<int64_t>(info.st_size);
}

bool read_at(std::ifstream& in, int64_t offset, void* dest, int64_t n)
{
    in.clear();
    in.seekg(offset);
    in.read(static_cast<char*>(dest), static_cast<std::streamsize>(n));
    return in.gcount() == n;
}

int32_t i32_of(const uint8_t* bytes)
{
    return static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                uint32_t(bytes[3]) << 24);
}

// The inspected file, as the trailer search reads it.
class InspectedFile : public ProgramBytes {
public:
    explicit InspectedFile(std::ifstream& in) : in_(in) {}
    bool read_at(int64_t position, void* dest, int32_t n) override
    {
        return position >= 0 && ::read_at(in_, position, dest, n);
    }

private:
    std::ifstream& in_;
};

// The checksum of the file's first n bytes, the stub, read a piece at a time
// (STUB_READ_SIZE is whole words).
bool read_stub_checksum(std::ifstream& in, int32_t n, StubChecksum& checksum)
{
    std::vector<uint8_t> piece(static_cast<size_t>(std::min(n, STUB_READ_SIZE)));
    for (int32_t done = 0; done < n;) {
        int32_t count = std::min(n - done, STUB_READ_SIZE);
        if (!read_at(in, done, piece.data(), count))
            return false;
        checksum.clear_and_add(piece.data(), count);
        done += count;
    }
    return true;
}

std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string corrupt(int code, const std::string& what)
{
    return what + " (corrupt archive, error code " + std::to_string(code) + ")";
}

// The code of the reader's corrupt-archive message; 0 for any other message.
int corrupt_code_of(const char* message)
{
    const char* code = std::strstr(message, "Error code: ");
    return code && std::strstr(message, "corrupt") ? std::atoi(code + 12) : 0;
}

// The text at the cursor, which is stepped over; unlike a String, of any length.
std::string take_text(Buffer& data)
{
    int32_t length = data.string_length();
    std::string text = length ? std::string(reinterpret_cast<const char*>(data.data() + data.cursor()),
                                            static_cast<size_t>(length))
                              : std::string();
    data.seek(std::min(data.cursor() + length + 1, data.size()));
    return text;
}

// The reader refuses an entry (code 120) at its first broken rule without saying
// which field broke it; the entry at the cursor is read again here to say so. The
// reader has already found its sizes sound.
std::string unsafe_entry_finding(Buffer& data)
{
    std::string name = take_text(data);
    uint32_t type = 0;
    uint32_t attributes = 0;
    int32_t content_size = 0;
    data.read_u32(type);
    data.read_u32(attributes);
    data.read_i32(content_size);
    NameFault fault = entry_name_fault(name.c_str(), type);
    if (fault != NameFault::none)
        return name_fault_message("the name", name, fault);
    data.seek(data.cursor() + content_size + ENTRY_CHECKSUM_AND_DATE_SIZE);
    std::string label = take_text(data);
    return name_fault_message("the label", label, entry_label_fault(label.c_str(), type, attributes));
}

// Finds the files of the stored data area as the setup program does: the rest of
// the program file, then Disk2.QVN, Disk3.QVN, ... while the total is below
// data_size. The builder writes every continuation file at the medium size but
// the last, so one that is shorter than the one before it is the last one: when
// the data area is still short after it, that file was cut short. Only the sizes
// are looked at; nothing is read yet.
bool find_pieces(const std::string& path, int64_t first_size, Inspection& result, std::vector<int64_t>& sizes)
{
    result.pieces = {path};
    sizes = {first_size};
    int64_t total = first_size;
    int64_t data_size = result.header.data_size;
    int64_t previous = 0; // the size of the continuation file before, 0 for none
    for (int disk = 2; total == 0 || total < data_size; ++disk) {
        std::string name = "Disk" + std::to_string(disk) + ".QVN";
        std::string disk_path = folder_of(path) + "/" + name;
        int64_t size = regular_file_size(disk_path);
        if (size < 0) {
            result.failures.push_back("data area: " + name + " is missing beside " + path + " (" +
                                      std::to_string(data_size - total) + " more bytes are needed)");
            return false;
        }
        if (size == 0) {
            result.failures.push_back("data area: " + name + " is empty");
            return false;
        }
        result.pieces.push_back(disk_path);
        sizes.push_back(size);
        total += size;
        if (previous > 0 && size < previous && total < data_size) {
            result.failures.push_back(corrupt(CORRUPT_DATA_UNREADABLE,
                                              "data area: " + name + " is cut short: " +
                                                  std::to_string(data_size - total) +
                                                  " bytes are missing (it is shorter than Disk" +
                                                  std::to_string(disk - 1) + ".QVN, so no disk follows it)"));
            return false;
        }
        previous = size;
    }
    result.data_bytes_read = total;
    if (total != data_size) {
        result.failures.push_back("data area: " + std::to_string(total) + " bytes were read, the header gives " +
                                  std::to_string(data_size));
        return false;
    }
    return true;
}

// Reads the pieces one after the other into stored, which is allocated once at
// the size that find_pieces has matched against the files.
bool read_pieces(std::ifstream& program, int64_t first_offset, const std::vector<int64_t>& sizes,
                 Inspection& result, Buffer& stored)
{
    stored = Buffer(result.header.data_size);
    int64_t at = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        bool ok = false;
        if (i == 0) {
            ok = read_at(program, first_offset, stored.data() + at, sizes[i]);
        } else {
            std::ifstream disk(result.pieces[i], std::ios::binary);
            ok = disk && read_at(disk, 0, stored.data() + at, sizes[i]);
        }
        if (!ok) {
            result.failures.push_back("data area: cannot read " + result.pieces[i]);
            return false;
        }
        at += sizes[i];
    }
    return true;
}

void read_header_block(std::ifstream& in, int64_t offset, Inspection& result)
{
    Buffer block(result.header_block_size);
    if (!read_at(in, offset, block.data(), result.header_block_size)) {
        result.failures.push_back("header: cannot read the header block");
        return;
    }
    uint32_t first = static_cast<uint32_t>(i32_of(block.data())) ^ result.key;
    bool compressed = result.header_block_size > COMPRESSED_MIN_BLOCK && first == COMPRESSED_MAGIC;
    try {
        // The setup program's reader tests the checksum only with FLAG_CHECKSUMS.
        read_header(block, result.key, result.header);
    } catch (const ReaderFailure& failure) {
        int code = corrupt_code_of(failure.what());
        if (code == CORRUPT_ENTRY_UNSAFE_NAME) {
            // The fields are read; the start-menu folder is the one name the header joins to a folder.
            std::string folder(result.header.product_start_menu.c_str());
            NameFault fault = folder_name_fault(folder.c_str());
            result.failures.push_back("header: " +
                                      corrupt(code, name_fault_message("the start-menu folder", folder, fault)));
            return;
        }
        const char* why = code == CORRUPT_HEADER_CHECKSUM ? " (the decoded header does not match its checksum)"
                          : code == CORRUPT_HEADER_TEXT_TOO_LONG
                              ? " (a name or text is longer than the setup program takes)"
                          : code == CORRUPT_HEADER_SIZE ? " (the data size is negative)"
                                                        : "";
        result.failures.push_back("header: " + describe_fatal_message(failure.what()) + why);
        return;
    }
    result.header_read = true;
    result.header_compressed = compressed;
}

// Reads every entry once: the reader's own checks, and the content checksums
// compared here, so that every bad entry is named.
void check_entries(Inspection& result)
{
    Buffer& data = result.data_area;
    uint32_t flags = result.header.flags & ~FLAG_CHECKSUMS;
    for (int32_t index = 1; index <= result.header.file_count; ++index) {
        int32_t start = data.cursor();
        std::string entry = "entry " + std::to_string(index) + " ";
        try {
            FileEntry read = read_file_entry(data, flags);
            if (block_checksum(read.content, read.content_size) != read.content_checksum)
                result.failures.push_back(corrupt(CORRUPT_ENTRY_CHECKSUM,
                                                  entry + quoted_name(read.name.c_str()) +
                                                      ": the content does not match its checksum"));
        } catch (const ReaderFailure& failure) {
            data.seek(start);
            std::string name = take_text(data);
            data.seek(start);
            int code = corrupt_code_of(failure.what());
            result.failures.push_back(entry + quoted_name(name) + ": " +
                                      (code == CORRUPT_ENTRY_UNSAFE_NAME ? corrupt(code, unsafe_entry_finding(data))
                                                                         : describe_fatal_message(failure.what())));
            return;
        }
        ++result.entries_read;
    }
    result.entries_complete = true;
}

void inspect(const std::string& path, Inspection& result)
{
    int64_t file_size = regular_file_size(path);
    std::ifstream in(path, std::ios::binary);
    if (file_size < 0 || !in) {
        result.failures.push_back("cannot read " + path);
        return;
    }
    InspectedFile file(in);
    TrailerPlace place = find_trailer(file, file_size);
    result.signature = place.signature;
    result.is_signed = place.is_signed;
    if (place.is_signed)
        result.notes.push_back("signed: " + signature_description(result) +
                               "; the signature itself is not checked (osslsigncode verify or signtool verify does)");
    uint8_t word[4];
    if (place.end < 4 || !read_at(in, place.end - 4, word, 4)) {
        result.failures.push_back(path + " is too short to be a setup program");
        return;
    }
    int32_t offset = i32_of(word);
    result.archive_offset = offset;
    if (offset == 0) {
        result.failures.push_back(path + " holds no archive: it is a bare setup program (trailer 0)");
        return;
    }
    if (offset < 0) {
        result.failures.push_back(corrupt(CORRUPT_TRAILER, "the trailer is negative"));
        return;
    }
    int64_t end = place.end - 4;
    uint8_t preamble[ARCHIVE_PREAMBLE_SIZE];
    if (offset + int64_t(ARCHIVE_PREAMBLE_SIZE) > end || !read_at(in, offset, preamble, ARCHIVE_PREAMBLE_SIZE) ||
        static_cast<uint32_t>(i32_of(preamble)) != ARCHIVE_MAGIC) {
        result.failures.push_back(corrupt(CORRUPT_MAGIC, "no archive magic at the offset the trailer gives"));
        return;
    }
    int32_t header_size = i32_of(preamble + 4);
    result.header_block_size = header_size;
    result.key = static_cast<uint32_t>(i32_of(preamble + 8));
    int64_t header_start = offset + int64_t(ARCHIVE_PREAMBLE_SIZE);
    if (header_size <= 0 || header_size > end - header_start) {
        result.failures.push_back(
            corrupt(CORRUPT_HEADER_SIZE, header_size <= 0 ? "the header block size is not positive"
                                                           : "the header block runs past the end of the file"));
        return;
    }
    read_header_block(in, header_start, result);
    if (!result.header_read)
        return;
    if (!(result.header.flags & FLAG_CHECKSUMS))
        result.notes.push_back("header checksum not tested: the archive was built without checksums");

    StubChecksum stub_checksum(result.signature);
    if (!read_stub_checksum(in, offset, stub_checksum)) {
        result.failures.push_back("stub: cannot read " + path);
        return;
    }
    if (!stub_checksum.matches(result.header.stub_checksum))
        result.failures.push_back(corrupt(CORRUPT_STUB_CHECKSUM, "stub: the program in front of the archive "
                                                                 "does not match its checksum"));

    int64_t first_piece = header_start + header_size;
    std::vector<int64_t> sizes;
    if (!find_pieces(path, end - first_piece, result, sizes) ||
        !read_pieces(in, first_piece, sizes, result, result.data_area))
        return;
    try {
        decode_data_area(result.data_area, result.header.flags);
    } catch (const ReaderFailure& failure) {
        result.failures.push_back("data area: " + describe_fatal_message(failure.what()));
        return;
    }
    check_entries(result);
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
    try {
        inspect(path, result);
    } catch (const ReaderFailure& failure) {
        // Anything the steps above do not expect, such as memory running out.
        result.failures.push_back(describe_fatal_message(failure.what()));
    }
    return result;
}

std::string signature_description(const Inspection& inspection)
{
    return "Authenticode certificate table of " + std::to_string(inspection.signature.table_size) +
           " bytes at offset " + std::to_string(inspection.signature.table_offset);
}

void for_each_entry(Inspection& inspection, const EntryVisitor& visit)
{
    ThrowingReader throwing;
    Buffer& data = inspection.data_area;
    data.seek(0);
    // These entries have been read once already, so the reader finds no fault in them now.
    for (int32_t index = 1; index <= inspection.entries_read; ++index)
        visit(index, read_file_entry(data, inspection.header.flags & ~FLAG_CHECKSUMS));
}
