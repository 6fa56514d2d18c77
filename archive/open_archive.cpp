#include "archive/open_archive.h"

#include "archive/corrupt_archive.h"
#include "archive/header_reader.h"
#include "core32/fatal.h"
#include "core32/output.h"
#include "installer/install_state.h"
#include "installer/program_state.h"
#include "system/path_text.h"
#include "system/system_directories.h"

#include <cstdint>

namespace {

constexpr int ESCAPE_KEY = 27;

// A word that cannot be read in full counts as 0.
int32_t read_int32(File& file)
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (!file.read_block(bytes, 4))
        return 0;
    return static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                uint32_t(bytes[3]) << 24);
}

// Reads n bytes of the open file onto the end of the data area.
void append_piece(File& file, Buffer& data_area, int32_t n)
{
    uint8_t* piece = data_area.write_space(n);
    if (!file.read_block(piece, n))
        report_corrupt_archive(CORRUPT_DATA_UNREADABLE);
}

// Opens continuation disk number disk exclusively, asking until it can be opened.
void open_continuation(File& file, int disk, const String& name)
{
    while (!file.open_read(name.c_str(), true /*exclusive*/)) {
        at_line_start = false;
        print_format("\r\nPlease insert disk #%d into drive %c: and press any key.", disk,
                     drive_letter(name.c_str()));
        flush_keyboard();
        if (wait_for_key() == ESCAPE_KEY)
            user_abort();
    }
}

} // namespace

void open_archive(InstallState& state)
{
    File& archive = state.archive;
    if (!archive.open_read(state.own_path.c_str(), false /*exclusive*/))
        fatal_error("Error code 1: The self-extracting archive could not open itself.  Filename:\n%s",
                    state.own_path.c_str());

    int32_t trailer = 0;
    if (archive.seek_from_end(-4))
        trailer = read_int32(archive);
    state.archive_offset = trailer;
    if (trailer == 0)
        fatal_error("This program performs installations and uninstallations.\r\n"
                    "There is no installation archive present.\r\n"
                    "No Uninstallation parameters were specified.\r\n\r\n"
                    "You should not delete this program or execute it directly.");
    if (trailer < 0 || !archive.seek(trailer))
        report_corrupt_archive(CORRUPT_TRAILER);

    if (static_cast<uint32_t>(read_int32(archive)) != ARCHIVE_MAGIC)
        report_corrupt_archive(CORRUPT_MAGIC);
    int32_t header_size = read_int32(archive);
    if (header_size <= 0)
        report_corrupt_archive(CORRUPT_HEADER_SIZE);
    uint32_t key = static_cast<uint32_t>(read_int32(archive));

    // A header block that ends before its stated size is as bad as a wrong size.
    Buffer block(header_size);
    if (!archive.read_block(block.data(), header_size))
        report_corrupt_archive(CORRUPT_HEADER_SIZE);

    ArchiveHeader& header = state.header;
    read_header(block, key, header);
    if (header.flags & FLAG_AUTOMATIC)
        automatic_mode = true;
    if (product_name.is_empty())
        product_name = header.product_name;
}

Buffer read_stub(InstallState& state)
{
    Buffer stub;
    if (!state.archive.read_range(0, state.archive_offset, stub))
        report_corrupt_archive(CORRUPT_STUB_UNREADABLE);
    if ((state.header.flags & FLAG_CHECKSUMS) && stub.checksum() != state.header.stub_checksum)
        report_corrupt_archive(CORRUPT_STUB_CHECKSUM);
    return stub;
}

void load_data_area(InstallState& state)
{
    File& file = state.archive;
    int32_t remaining = file.size() - file.tell() - 4;
    int64_t total = 0;
    for (int disk = 1;; ) {
        if (remaining > 0) {
            append_piece(file, state.data_area, remaining);
            total += remaining;
            if (total >= state.header.data_size)
                break;
        }
        ++disk;
        String name = join_path(module_directory().c_str(), format_string("Disk%d.QVN", disk).c_str());
        open_continuation(file, disk, name);
        remaining = file.size();
        if (remaining == 0)
            fatal_error("The file %s is empty.", name.c_str());
    }
    file.close();
}
