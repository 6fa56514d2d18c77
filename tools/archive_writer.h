// Writing the archive that follows the setup program (the layout is described in
// archive/FORMAT.md). This is the builder's lower level: it takes finished records
// and writes exactly what it is given, unsafe names included, so that tests can
// craft bad archives; the manifest layer above it refuses unsafe input.
#pragma once

#include "system/file_date.h"
#include "tools/build_progress.h"
#include "tools/compressor.h"

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// One file of the data area.
struct EntryRecord {
    std::string name;        // relative, backslashes between folders
    uint32_t type = 0;       // ENTRY_*
    uint32_t attributes = 0; // ATTR_*
    Bytes content;
    FileDate date;           // month 0: no date
    std::string label;
};

// The header's fields (archive/record_fields.h lists them in stored order). The
// builder chooses them but stub_checksum, file_count and data_size, which
// write_archive fills in.
struct HeaderRecord {
    uint32_t flags = 0; // FLAG_COMPRESSED and FLAG_CHECKSUMS also decide the encoding
    FileDate archive_date;
    uint32_t stub_checksum = 0;
    int32_t file_count = 0;
    int32_t data_size = 0; // the stored data area, all its pieces together
    std::string publisher;
    std::string product_name;
    std::string product_start_menu;
    std::string default_dir;
    std::string version;
    std::string product_registry_key;
    std::string welcome_text;
    std::string license_text;
    std::string readme_text;
    std::string pre_install_batch;
    std::string post_install_batch;
    std::string exit_batch;
    std::string pre_uninstall_batch;
    std::string post_uninstall_batch;
};

// The largest stored data area and the largest file of an installer: data_size
// is an int32, and the setup program's file positions are 32-bit.
constexpr int64_t LARGEST_STORED_SIZE = INT32_MAX;

struct WriteOptions {
    int level = DEFAULT_COMPRESSION_LEVEL; // 1 to COMPRESSION_LEVEL_COUNT
    bool compress_header = true;   // the header block as a compressed block
    int64_t medium_size = 0;       // 0: one file; otherwise no output file is larger
    int64_t size_limit = LARGEST_STORED_SIZE; // the format's bound; smaller only to test the refusal
};

// The output files: files[0] is the setup program (stub + archive), files[1] is
// Disk2.QVN, files[2] Disk3.QVN, and so on.
struct ArchiveImage {
    std::vector<Bytes> files;
};

// The archive's checksum of a block of bytes (the one the reader computes).
uint32_t archive_checksum(const uint8_t* data, size_t size);
inline uint32_t archive_checksum(const Bytes& bytes)
{
    return archive_checksum(bytes.data(), bytes.size());
}

// The decoded header: the fields in their stored order.
Bytes encode_header(const HeaderRecord& header);
// One entry in its stored form; the content checksum is computed here.
Bytes encode_entry(const EntryRecord& entry);
// The data area in its stored form: the entries one after another, then with
// FLAG_COMPRESSED in flags one compressed block XORed with its length's low byte.
// Never empty: a data area without entries holds one ignored byte (or an empty
// compressed block), since the setup program looks for Disk2.QVN when the
// program file holds no data bytes. Each entry's content is released once it is
// in the data area, so that the input is not held twice while it is compressed.
// progress (may be null) is told how the compression goes.
Bytes encode_data_area(std::vector<EntryRecord> entries, uint32_t flags, int level,
                       BuildProgress* progress = nullptr);

// Throws BuildError when the stored data area (data_area_size bytes) or the
// program file (program_size bytes: stub, preamble, header block, the data
// bytes it holds and the trailer) is larger than limit. A continuation piece is
// never larger than the data area.
void check_stored_sizes(int64_t data_area_size, int64_t program_size, int64_t limit);

// The whole output. The stub must be a bare setup program (its last four bytes
// zero); the checksum field and the security entry of its PE header are written
// as zero. Throws BuildError when the stub is not bare, the archive is too large
// for the format, or the medium cannot hold the stub, the header and the trailer.
// progress (may be null) is told how the compression of the data area goes.
// The entries are taken (a caller done with them moves them in): their contents
// are released as the data area is made.
ArchiveImage write_archive(const Bytes& stub, const HeaderRecord& header, std::vector<EntryRecord> entries,
                           const WriteOptions& options, BuildProgress* progress = nullptr);

// The name of files[index] of an image (index >= 1): continuation_name(index + 1).
std::string disk_file_name(size_t index);
