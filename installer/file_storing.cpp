#include "installer/file_storing.h"

#include "archive/corrupt_archive.h"
#include "archive/file_entry.h"
#include "archive/open_archive.h"
#include "console/console_window.h"
#include "console/prompts.h"
#include "core32/fatal.h"
#include "core32/output.h"
#include "core32/problems.h"
#include "installer/install_state.h"
#include "installer/program_state.h"
#include "system/directories.h"
#include "system/file.h"
#include "system/fonts.h"
#include "system/path_text.h"
#include "system/process.h"
#include "system/shell_folders.h"
#include "uninstaller/batch.h"
#include "uninstaller/installed_files.h"
#include "uninstaller/uninstall_key.h"

namespace {

// Puts the bare program into the installation directory as the uninstaller,
// unless a copy at least as new as the archive is there already.
void place_uninstaller(InstallState& state)
{
    state.uninstaller_path = join_path(state.install_dir.c_str(), UNINSTALLER_NAME);
    Buffer stub = read_stub(state);
    File existing;
    if (existing.open_read(state.uninstaller_path.c_str(), false /*exclusive*/) &&
        !existing.date().less_than(state.header.archive_date))
        return;
    existing.close();
    store_file(state.uninstaller_path.c_str(), stub.data(), stub.size(), state.header.archive_date, state.problems);
}

// The font is made known to the system; a refusal is a problem of its own.
bool install_font(InstallState& state, const FileEntry& entry)
{
    if (add_font(entry.label.c_str(), entry.name.c_str())) {
        append_font_item(state.font_list, entry.label, entry.name);
        return true;
    }
    String failure = String("Failed to install font: ") + entry.name;
    add_problem(state.problems, (failure + "\r\n\r\n").c_str());
    if (!automatic_mode) {
        print_line("");
        print_text(failure.c_str());
    }
    at_line_start = false;
    return false;
}

// Stores one entry; font_added is set once a font has been registered.
void store_entry(InstallState& state, const FileEntry& entry, bool& font_added)
{
    const uint32_t flags = state.header.flags;
    String destination;
    switch (entry.type) {
    case ENTRY_FONT:
        destination = join_path(fonts_folder().c_str(), entry.name.c_str());
        if (!ask_overwrite_newer(destination.c_str(), entry.date, "font"))
            return;
        break;
    case ENTRY_SHARED:
        destination = join_path(state.shared_dir.c_str(), entry.name.c_str());
        state.shared_file_names.append(entry.name);
        if (!ask_overwrite_newer(destination.c_str(), entry.date, "shared"))
            return;
        break;
    default:
        destination = join_path(state.install_dir.c_str(), entry.name.c_str());
        if (entry.attributes & (ATTR_DESKTOP_SHORTCUT | ATTR_START_MENU_SHORTCUT)) {
            ShortcutRequest request;
            request.desktop = entry.attributes & ATTR_DESKTOP_SHORTCUT;
            request.start_menu = entry.attributes & ATTR_START_MENU_SHORTCUT;
            request.startup = entry.type == ENTRY_STARTUP;
            request.target = destination;
            request.label = entry.label;
            shortcut_list.append(request);
        }
        break;
    }

    // A bare name (a shared file of a product without a shared directory) lands
    // in the current directory, which stands already.
    String directory = parent_directory(destination.c_str());
    if (!directory.is_empty() && !create_directory_tree(directory.c_str()))
        fatal_error("Unable to create directory:\r\n%s\r\n\r\nThe installation program must abort.", directory.c_str());

    if (!store_file(destination.c_str(), entry.content, entry.content_size, entry.date, state.problems)) {
        print_text("\r\nFailed to store: ");
        print_text(destination.c_str());
        at_line_start = false;
        return;
    }
    if (entry.type == ENTRY_FONT) {
        if (!install_font(state, entry))
            return;
        font_added = true;
    } else if (entry.type != ENTRY_SHARED && !(flags & FLAG_REMOVE_DIRECTORY)) {
        record_installed_path(destination.c_str());
    }
    if (!(flags & FLAG_NO_FILE_LIST)) {
        // In pieces: the name and the destination together may be longer than a formatted text.
        print_text("\r\n");
        print_text(entry.name.c_str());
        print_text(" -> ");
        print_text(destination.c_str());
        at_line_start = false;
    }
}

} // namespace

void extract_and_store_files(InstallState& state)
{
    const uint32_t flags = state.header.flags;
    run_batch(state.install_dir.c_str(), state.shared_dir.c_str(), state.header.pre_install_batch);
    if (flags & FLAG_UNINSTALLABLE)
        place_uninstaller(state);

    print_text("Extracting files...");
    repaint_console_window(console_window);
    sleep_milliseconds(1);
    at_line_start = true;
    load_data_area(state);
    print_line(at_line_start ? "OK" : "\r\n");

    if (flags & FLAG_COMPRESSED)
        print_text("Decompressing...");
    decode_data_area(state.data_area, flags);
    if (flags & FLAG_COMPRESSED)
        print_line("OK");

    print_text("Storing files...");
    at_line_start = true;
    bool font_added = false;
    for (int32_t i = 0; i < state.header.file_count; ++i)
        store_entry(state, read_file_entry(state.data_area, flags), font_added);
    if (font_added)
        broadcast_font_change();
    print_line(at_line_start ? "OK" : "\r\n");
}

bool ask_overwrite_newer(const char* path, const FileDate& date, const char* kind)
{
    if (!date.has_date())
        return true;
    FileDate existing;
    {
        File file;
        if (!file.open_read(path, false /*exclusive*/) || !file.get_date(existing))
            return true;
    }
    if (existing.less_or_equal(date))
        return true;
    if (automatic_mode)
        return false;
    at_line_start = false;
    print_format("\r\n\r\nA newer copy of the following %s file (dated %s) is on\r\nyour computer:\r\n%s\r\n"
                 "Do you wish to overwrite this file with the version dated %s\r\n(not recommended)? (Y/N)  ",
                 kind, existing.to_text().c_str(), path, date.to_text().c_str());
    return ask_yes_no();
}

bool store_file(const char* path, const uint8_t* content, int32_t size, const FileDate& date, String& problems)
{
    if (size < 0)
        report_corrupt_archive(CORRUPT_NEGATIVE_CONTENT);
    File file;
    if (!file.create(path, true /*exclusive*/)) {
        add_problem_format(problems, "Unable to create file: %s\r\n\r\n", path);
        return false;
    }
    if (!file.write_block(content, size)) {
        // A half-written file (a full disk) is nobody's: it is not left behind
        // as if it had been stored.
        file.close();
        delete_file(path);
        add_problem_format(problems, "Unable to write file: %s\r\n\r\n", path);
        return false;
    }
    if (date.has_date()) {
        if (!file.open(path, false /*read*/, true /*write*/, false /*exclusive*/)) {
            add_problem_format(problems, "Unable to reopen file: %s\r\n\r\n", path);
            return false;
        }
        if (!file.set_date(date))
            add_problem_format(problems, "Failed to set file date:\r\n%s\r\n%s\r\n\r\n", path, date.to_text().c_str());
    }
    return true;
}
