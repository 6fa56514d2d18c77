/*
 * Reads the archive in phases that share the InstallState: optional stub, data area, decoding in
 * place, then one entry per header count.
 */
#include "installer/archive_contents.h"

#include "archive/file_entry.h"
#include "archive/open_archive.h"
#include "console/console_window.h"
#include "core32/output.h"
#include "installer/install_state.h"
#include "installer/program_state.h"

void read_archive_contents(InstallState& state)
{
    const uint32_t flags = state.header.flags;
    if (flags & FLAG_UNINSTALLABLE)
        read_stub(state);

    print_text("Extracting files...");
    repaint_console_window(console_window);
    at_line_start = true;
    load_data_area(state);
    // If at_line_start is still true after the load, OK completes the title's line; if it was
    // cleared meanwhile, a line break ends it.
    print_line(at_line_start ? "OK" : "\r\n");

    if (flags & FLAG_COMPRESSED) {
        print_text("Decompressing...");
        decode_data_area(state.data_area, flags);
        print_line("OK");
    } else {
        decode_data_area(state.data_area, flags);
    }

    for (int32_t i = 0; i < state.header.file_count; ++i)
        read_file_entry(state.data_area, flags);
}
