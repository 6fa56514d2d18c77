#include "installer/setup_archive.h"

#include "archive/corrupt_archive.h"
#include "archive/data_area_check.h"
#include "archive/stub_checksum.h"
#include "core32/fatal.h"
#include "core32/output.h"
#include "installer/archive_faults.h"
#include "installer/install_state.h"
#include "product/program_state.h"
#include "system/path_text.h"
#include "system/system_directories.h"

namespace {

constexpr int ESCAPE_KEY = 27;

// Keeps the dates of the font and shared entries: the question about a newer
// copy is asked before their content is stored, and the date follows the content.
class DatesAhead : public EntrySeen {
public:
    explicit DatesAhead(GrowingBlock& dates) : dates_(dates) {}
    void seen(const FileEntry& entry) override
    {
        if (entry.type == ENTRY_FONT || entry.type == ENTRY_SHARED)
            dates_.append(&entry.date, sizeof entry.date);
    }

private:
    GrowingBlock& dates_;
};

} // namespace

String piece_path(int disk)
{
    return join_path(module_directory().c_str(), continuation_name(disk).c_str());
}

ArchiveFile* SetupArchiveFiles::open_piece(int disk)
{
    String name = piece_path(disk);
    while (!piece_.file.open_read(name.c_str(), true /*exclusive*/)) {
        at_line_start = false;
        print_format("\r\nPlease insert disk #%d into drive %c: and press any key.", disk,
                     drive_letter(name.c_str()));
        flush_keyboard();
        int key = wait_for_key();
        if (key == ESCAPE_KEY)
            user_abort();
        // Nobody can insert a disk: the run ends instead of asking for ever.
        if (key < 0)
            end_with_piece_fault(FaultKind::piece_missing, disk);
    }
    return &piece_;
}

void open_archive(InstallState& state)
{
    if (!state.files.open_program(state.own_path.c_str()))
        fatal_error("Error code 1: The self-extracting archive could not open itself.  Filename:\n%s",
                    state.own_path.c_str());
    if (ReadFault fault = read_archive_layout(state.files.program(), state.archive))
        end_with_archive_fault(fault);
    if (state.header.flags & FLAG_AUTOMATIC)
        automatic_mode = true;
    if (product_name.is_empty())
        product_name = state.header.product_name;
}

void read_stub(InstallState& state)
{
    Buffer& stub = state.stub;
    File& file = static_cast<OpenedFile&>(state.files.program()).file;
    if (!file.read_range(0, state.archive.archive_offset, stub))
        report_corrupt_archive(CORRUPT_STUB_UNREADABLE);
    // Cleared as the builder wrote it: a copy of a signed installer's stub would
    // otherwise name a certificate table past its end.
    StubChecksum checksum(state.archive.place.signature);
    checksum.clear_and_add(stub.data(), stub.size());
    if ((state.header.flags & FLAG_CHECKSUMS) && !checksum.matches(state.header.stub_checksum))
        report_corrupt_archive(CORRUPT_STUB_CHECKSUM);
}

void check_archive(InstallState& state)
{
    if (state.header.flags & FLAG_UNINSTALLABLE)
        read_stub(state);
    // A disk prompt (which clears at_line_start) ends with an empty line.
    at_line_start = true;
    if (ReadFault fault = find_pieces(state.files, state.archive))
        end_with_archive_fault(fault);

    DatesAhead dates(state.dates_ahead);
    ReadFault fault = check_data_area(state.files, state.archive, &dates, &state.stream_buffers);
    state.files.close_piece();
    if (fault)
        end_with_archive_fault(fault);
    if (!at_line_start)
        print_line("\r\n");
}
