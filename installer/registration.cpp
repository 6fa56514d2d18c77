#include "installer/registration.h"

#include "core32/fatal.h"
#include "core32/output.h"
#include "core32/problems.h"
#include "installer/completion.h"
#include "installer/install_state.h"
#include "installer/local_date_time.h"
#include "installer/program_state.h"
#include "system/directories.h"
#include "system/path_text.h"
#include "system/registry.h"
#include "system/shell_folders.h"
#include "system/shortcut.h"
#include "uninstaller/batch.h"
#include "uninstaller/installed_files.h"
#include "uninstaller/uninstall_key.h"

namespace {

// Takes one count away from a shared file or font; the last one goes with its value.
void release_count(const String& path)
{
    uint32_t count = reg_get_dword(path.c_str(), 0);
    if (count <= 1)
        reg_delete_value(path.c_str());
    else
        reg_set_dword(path.c_str(), count - 1, 0);
}

void add_count(const String& path)
{
    reg_set_dword(path.c_str(), reg_get_dword(path.c_str(), 0) + 1, 0);
}

// Takes one count away from each shared file and font that the installation
// being copied over listed, so that counting this one again leaves every
// count where it was.
void release_earlier_counts(String shared_names, String fonts, const String& shared_dir, const String& fonts_dir)
{
    for (SharedFile file; take_shared_file(shared_names, shared_dir.c_str(), file);) {
        if (!file.path.is_empty())
            release_count(file.path);
    }
    for (String display_name, file_name; take_font_item(fonts, display_name, file_name);) {
        String path = font_file_path(fonts_dir.c_str(), file_name);
        if (!path.is_empty())
            release_count(path);
    }
}

// The shared files and the fonts are counted per product that uses them, so
// that a removal deletes one only when no other product needs it any more.
void count_shared_files(InstallState& state)
{
    String old_names = reg_get_string("SharedFiles", "");
    String old_fonts = reg_get_string("ProductFonts", "");
    if (!reg_open_software(SHARED_COUNTS_KEY, false /*current_user*/)) {
        static const char FAILURE[] = "REGISTRY ERROR:  Unable to increment common file reference counts.";
        state.problems.append(FAILURE);
        state.problems.append("\r\n\r\n");
        print_line(FAILURE);
        return;
    }
    String fonts_dir = fonts_folder();
    if (state.reinstall)
        release_earlier_counts(old_names, old_fonts, state.shared_dir, fonts_dir);

    String new_names;
    Cursor cursor;
    for (String* item = state.shared_file_names.first(cursor); item; item = state.shared_file_names.next(cursor)) {
        add_count(join_path(state.shared_dir.c_str(), item->c_str()));
        append_shared_name(new_names, *item);
    }
    String fonts = state.font_list;
    for (String display_name, file_name; take_font_item(fonts, display_name, file_name);) {
        String path = font_file_path(fonts_dir.c_str(), file_name);
        if (!path.is_empty())
            add_count(path);
    }
    reg_close();
    reg_set_string("SharedFiles", new_names.c_str(), REG_DELETE_IF_EMPTY);
}

// A shortcut that could not be made: shown and kept for the log.
void report_failure(String& problems, const String& failure)
{
    print_line("");
    print_text(failure.c_str());
    add_problem(problems, (failure + "\r\n\r\n").c_str());
}

// The shortcuts that stored files asked for, then the uninstaller's own.
void create_shortcuts(InstallState& state)
{
    print_text("Creating shortcuts...");
    bool all_ok = true;
    bool menu_made = false;
    const char* work_dir = state.install_dir.c_str();
    Cursor cursor;
    for (ShortcutRequest* item = shortcut_list.first(cursor); item; item = shortcut_list.next(cursor)) {
        const ShortcutRequest& request = *item;
        const char* target = request.target.c_str();
        bool failed = false;
        String made;
        if (request.desktop) {
            if (create_desktop_shortcut(request.label.c_str(), target, nullptr, work_dir, &made))
                record_installed_path(made.c_str());
            else
                failed = true;
        }
        if (request.start_menu) {
            String name = join_path(state.product_start_menu.c_str(), request.label.c_str());
            if (create_start_menu_shortcut(name.c_str(), target, nullptr, work_dir, &made)) {
                record_installed_path(made.c_str());
                menu_made = true;
            } else {
                failed = true;
            }
        }
        if (request.startup) {
            String folder = startup_folder();
            String link = join_path(folder.c_str(), request.label.c_str());
            if (!folder.is_empty() && create_shortcut(link, target, nullptr, work_dir))
                record_installed_path(link.c_str());
            else
                failed = true;
        }
        if (failed) {
            all_ok = false;
            report_failure(state.problems, String("Unable to create shortcut: ") + request.label);
        }
    }

    state.uninstall_arguments = String("/u:\"") + product_name + "\"";
    if (state.header.flags & FLAG_UNINSTALLABLE) {
        const char* uninstaller = state.uninstaller_path.c_str();
        const char* arguments = state.uninstall_arguments.c_str();
        String label = String("Uninstall ") + product_name;
        if (menu_made) {
            String name = join_path(state.product_start_menu.c_str(), label.c_str());
            String made;
            if (create_start_menu_shortcut(name.c_str(), uninstaller, arguments, nullptr, &made)) {
                record_installed_path(made.c_str());
            } else {
                all_ok = false;
                report_failure(state.problems, String("Failed to create start menu uninstaller:\r\n") + made);
            }
        }
        String link = join_path(state.install_dir.c_str(), label.c_str());
        if (create_shortcut(link, uninstaller, arguments, nullptr)) {
            record_installed_path(link.c_str());
        } else {
            all_ok = false;
            print_format("\r\nFailed to create %s", link.c_str());
        }
    }
    print_line(all_ok ? "OK" : "");
}

// Creates Software\key when it is missing.
bool open_and_close(const char* key, bool current_user)
{
    if (!reg_open_software(key, current_user))
        return false;
    reg_close();
    return true;
}

void create_product_registry_key(InstallState& state)
{
    const String& key = state.header.product_registry_key;
    if (key.is_empty())
        return;
    print_text("Preparing registry...");
    // Both roots are tried, whatever the first one gives.
    bool machine = open_and_close(key.c_str(), false /*current_user*/);
    bool user = open_and_close(key.c_str(), true /*current_user*/);
    if (machine && user) {
        print_line("OK");
    } else {
        state.problems.append_format("Failure creating registry keys: %s\r\n\r\n", key.c_str());
        print_line("FAILED");
    }
}

// The values that the list of installed programs and the uninstaller read.
void store_uninstall_info(InstallState& state)
{
    const ArchiveHeader& header = state.header;
    print_text("Storing uninstall info...");
    // The program's path is quoted: the system would otherwise start C:\Program.exe
    // for an uninstaller below C:\Program Files, when such a file exists.
    String program = String("\"") + state.uninstaller_path + "\"";
    String uninstall = program + " " + state.uninstall_arguments;
    reg_set_string("UninstallString", uninstall.c_str(), 0);
    reg_set_string("QuietUninstallString", (program + " /a " + state.uninstall_arguments).c_str(), 0);
    reg_set_string("DisplayName", product_name.c_str(), 0);
    reg_set_string("InstallSource", state.own_path.c_str(), 0);
    reg_set_string("DisplayVersion", header.version.c_str(), REG_DELETE_IF_EMPTY);
    reg_set_string("Publisher", header.publisher.c_str(), REG_DELETE_IF_EMPTY);
    reg_set_string("InstallLocation", state.install_dir.c_str(), 0);
    reg_set_string("InstallDate", local_date_time_text().c_str(), 0);
    int point = header.version.find_char('.', 0);
    if (point >= 0) {
        reg_set_dword("VersionMajor", static_cast<uint32_t>(header.version.to_int()), 0);
        reg_set_dword("VersionMinor", static_cast<uint32_t>(header.version.to_int_at(point + 1)), 0);
    }
    reg_set_string("ProductRegistry", header.product_registry_key.c_str(), REG_DELETE_IF_EMPTY);
    reg_set_string("ProductStartMenu", state.product_start_menu.c_str(), REG_DELETE_IF_EMPTY);
    reg_set_string("SharedPath", state.shared_dir.c_str(), REG_DELETE_IF_EMPTY);
    reg_set_string("ProductFonts", state.font_list.c_str(), REG_DELETE_IF_EMPTY);
    reg_set_dword("ProductFlags", header.flags, 0);
    // Copying over an installation leaves the count of the one that made the folders.
    if (state.made_folders_above > 0)
        reg_set_dword(MADE_FOLDERS_ABOVE, static_cast<uint32_t>(state.made_folders_above), 0);
    reg_set_string("UninstallBatch1", header.pre_uninstall_batch.c_str(), REG_DELETE_IF_EMPTY);
    reg_set_string("UninstallBatch2", header.post_uninstall_batch.c_str(), REG_DELETE_IF_EMPTY);

    bool stored = reg_get_string("UninstallString", "") == uninstall;
    if (!stored)
        state.problems.append("Unable to register the uninstall information.  Uninstall will not work properly.\r\n\r\n");
    reg_close();
    print_line(stored ? "OK" : "FAILED");
}

} // namespace

void register_installation(InstallState& state)
{
    const ArchiveHeader& header = state.header;
    const bool uninstallable = header.flags & FLAG_UNINSTALLABLE;
    if (uninstallable)
        count_shared_files(state);
    create_shortcuts(state);
    create_product_registry_key(state);
    if (uninstallable)
        store_uninstall_info(state);
    print_line("");

    if (!save_installed_file_list(state.install_dir.c_str()))
        state.problems.append("The information about what files need to be deleted could not be saved.  The "
                              "uninstaller will not be able to remove all of the files that it should.\r\n\r\n");
    if (!run_batch(state.install_dir.c_str(), state.shared_dir.c_str(), header.post_install_batch))
        add_problem(state.problems, "Failed to run the post-installation batch.\r\n\r\n");
    finish_installation(state.problems, state.install_dir.c_str(), header.flags, state.reinstall,
                        true /*report*/, header.version.c_str());
    if (!automatic_mode) {
        print_text("\r\nPress any key to exit this installation program.");
        flush_keyboard();
        wait_for_key();
        print_line("");
    }
    run_batch(state.install_dir.c_str(), state.shared_dir.c_str(), header.exit_batch);
    remove_directory(state.shared_dir.c_str());
    remove_directory(state.install_dir.c_str());
    set_run_outcome(state.problems.is_empty() ? RunOutcome::complete : RunOutcome::with_problems);
    end_program();
}
