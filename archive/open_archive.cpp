#include "archive/open_archive.h"

#include "archive/corrupt_archive.h"
#include "archive/header_reader.h"
#include "archive/stub_checksum.h"
#include "archive/trailer_place.h"
#include "core32/fatal.h"
#include "core32/growing_block.h"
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

// The program's own file, as the trailer search reads it.
class OwnFile : public ProgramBytes {
public:
    explicit OwnFile(File& file) : file_(file) {}
    bool read_at(int64_t position, void* dest, int32_t n) override
    {
        return position >= 0 && position <= INT32_MAX && file_.read_at(static_cast<int32_t>(position), dest, n);
    }

private:
    File& file_;
};

// Opens continuation disk number disk exclusively, asking until it can be opened.
void open_continuation(File& file, int disk, const String& name)
{
    while (!file.open_read(name.c_str(), true /*exclusive*/)) {
        at_line_start = false;
        print_format("\r\nPlease insert disk #%d into drive %c: and press any key.", disk,
                     drive_letter(name.c_str()));
        flush_keyboard();
        int key = wait_for_key();
        if (key == ESCAPE_KEY)
            user_abort();
        // Nobody can insert a disk: the run ends instead of asking for ever.
        if (key < 0)
            fatal_error("The file %s is missing, and without console input no disk can be asked for.", name.c_str());
    }
}

} // namespace

void open_archive(InstallState& state)
{
    File& archive = state.archive;
    if (!archive.open_read(state.own_path.c_str(), false /*exclusive*/))
        fatal_error("Error code 1: The self-extracting archive could not open itself.  Filename:\n%s",
                    state.own_path.c_str());

    // A signed file carries its certificate table after the trailer.
    OwnFile own(archive);
    TrailerPlace place = find_trailer(own, archive.size());
    state.archive_end = static_cast<int32_t>(place.end);
    state.signature = place.signature;
    int32_t trailer = 0;
    if (state.archive_end >= 4 && archive.seek(state.archive_end - 4))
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

    // A header block that ends before its stated size is as bad as a wrong size,
    // and is found out before the block is allocated.
    if (header_size > state.archive_end - archive.tell())
        report_corrupt_archive(CORRUPT_HEADER_SIZE);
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
    // Cleared as the builder wrote it: a copy of a signed installer's stub would
    // otherwise name a certificate table past its end.
    StubChecksum checksum(state.signature);
    checksum.clear_and_add(stub.data(), stub.size());
    if ((state.header.flags & FLAG_CHECKSUMS) && !checksum.matches(state.header.stub_checksum))
        report_corrupt_archive(CORRUPT_STUB_CHECKSUM);
    return stub;
}

void load_data_area(InstallState& state)
{
    File& file = state.archive;
    // The pieces go into one block that doubles: a data area in a hundred pieces
    // is not copied a hundred times.
    GrowingBlock pieces;
    pieces.append(state.data_area.data(), state.data_area.size());
    int32_t remaining = state.archive_end - 4 - file.tell();
    int64_t total = 0;
    int32_t previous_disk_size = 0;
    for (int disk = 1;; ) {
        if (remaining > 0) {
            if (!file.read_block(pieces.append_space(remaining), remaining))
                report_corrupt_archive(CORRUPT_DATA_UNREADABLE);
            total += remaining;
            if (total >= state.header.data_size)
                break;
            // Every continuation file but the last is as long as the one before
            // it: a shorter one was the last, and one that leaves the data area
            // short was cut off (rather than asking for a disk that never existed).
            if (disk > 2 && remaining < previous_disk_size)
                report_corrupt_archive(CORRUPT_DATA_UNREADABLE);
            if (disk > 1)
                previous_disk_size = remaining;
        }
        ++disk;
        String name = join_path(module_directory().c_str(), format_string("Disk%d.QVN", disk).c_str());
        open_continuation(file, disk, name);
        remaining = file.size();
        if (remaining == 0)
            fatal_error("The file %s is empty.", name.c_str());
    }
    file.close();
    pieces.move_into(state.data_area);
}
