#include "installer/registration.h"

#include "core32/fatal.h"
#include "core32/output.h"
#include "core32/problems.h"
#include "installer/completion.h"
#include "installer/install_state.h"
#include "installer/local_date_time.h"
#include "installer/shortcut_request.h"
#include "product/batch.h"
#include "product/installed_files.h"
#include "product/program_state.h"
#include "product/shared_counts.h"
#include "product/uninstall_lists.h"
#include "product/uninstall_record.h"
#include "system/directories.h"
#include "system/path_text.h"
#include "system/scoped_reg_key.h"
#include "system/shell_folders.h"
#include "system/shortcut.h"

namespace {

// Takes one count away from each shared file and font that the installation
// being copied over listed, so that counting this one again leaves every
// count where it was.
void release_earlier_counts(SharedCounts& counts, String shared_names, const String& fonts, const String& shared_dir,
                            const String& fonts_dir)
{
    for (SharedFile file; take_shared_file(shared_names, shared_dir.c_str(), file);) {
        if (!file.path.is_empty())
            counts.release(file.path);
    }
    for_each_font_path(fonts, fonts_dir.c_str(), [&](const String& path) { counts.release(path); });
}

// Shown, and kept for the log.
void report_counts_not_raised(InstallState& state)
{
    static const char FAILURE[] = "REGISTRY ERROR:  Unable to increment common file reference counts.";
    state.problems.append(FAILURE);
    state.problems.append("\r\n\r\n");
    print_line(FAILURE);
}

// The shared files and the fonts are counted per product that uses them, so
// that a removal deletes one only when no other product needs it any more.
void count_shared_files(InstallState& state)
{
    UninstallRecord record(product_name.c_str());
    String old_names = record.text(UninstallValue::shared_files);
    String old_fonts = record.text(UninstallValue::product_fonts);
    SharedCounts counts;
    if (!counts.is_open()) {
        report_counts_not_raised(state);
        return;
    }
    String fonts_dir = fonts_folder();
    // Also an installation that was cut short before it was complete counted
    // what its record lists: those counts are this product's already.
    release_earlier_counts(counts, old_names, old_fonts, state.shared_dir, fonts_dir);

    // Only a file whose count went up is listed: its removal takes the count
    // down again. One that could not be counted stays when the product goes.
    String new_names;
    bool all_counted = true;
    Cursor cursor;
    for (String* item = state.shared_file_names.first(cursor); item; item = state.shared_file_names.next(cursor)) {
        if (counts.add(join_path(state.shared_dir.c_str(), item->c_str())))
            append_shared_name(new_names, *item);
        else
            all_counted = false;
    }
    if (fonts_dir.is_empty() && !state.font_list.is_empty())
        all_counted = false;
    for_each_font_path(state.font_list, fonts_dir.c_str(), [&](const String& path) {
        if (!counts.add(path))
            all_counted = false;
    });
    // (An empty list removes the value, which need not be there.)
    if (!record.set_text(UninstallValue::shared_files, new_names.c_str(), IfEmpty::remove) && !new_names.is_empty()) {
        // Unlisted, the counts would never be taken down: they are taken back.
        String listed = new_names;
        for (SharedFile file; take_shared_file(listed, state.shared_dir.c_str(), file);)
            if (!file.path.is_empty())
                counts.release(file.path);
        all_counted = false;
    }
    // The fonts are listed as they are counted, so that a later run finds their
    // counts. (Unlisted, a font's count stays one too high: the font stays.)
    if (!record.set_text(UninstallValue::product_fonts, state.font_list.c_str(), IfEmpty::remove))
        all_counted = false;
    if (!all_counted)
        report_counts_not_raised(state);
}

// A shortcut that could not be made: shown and kept for the log.
void report_failure(String& problems, const char* failure, const String& what)
{
    String text(failure);
    text.append(what);
    print_line("");
    print_text(text.c_str());
    text.append("\r\n\r\n");
    add_problem(problems, text.c_str());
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
            report_failure(state.problems, "Unable to create shortcut: ", request.label);
        }
    }

    state.uninstall_arguments = "/u:\"";
    state.uninstall_arguments.append(product_name);
    state.uninstall_arguments.append_char('"');
    if (state.header.flags & FLAG_UNINSTALLABLE) {
        const char* uninstaller = state.uninstaller_path.c_str();
        const char* arguments = state.uninstall_arguments.c_str();
        String label("Uninstall ");
        label.append(product_name);
        if (menu_made) {
            String name = join_path(state.product_start_menu.c_str(), label.c_str());
            String made;
            if (create_start_menu_shortcut(name.c_str(), uninstaller, arguments, nullptr, &made)) {
                record_installed_path(made.c_str());
            } else {
                all_ok = false;
                report_failure(state.problems, "Failed to create start menu uninstaller:\r\n", made);
            }
        }
        String link = join_path(state.install_dir.c_str(), label.c_str());
        if (create_shortcut(link, uninstaller, arguments, nullptr)) {
            record_installed_path(link.c_str());
        } else {
            all_ok = false;
            print_format("\r\nFailed to create %s", link.c_str());
            add_problem_format(state.problems, "Failed to create %s\r\n\r\n", link.c_str());
        }
    }
    print_line(all_ok ? "OK" : "");
}

// Creates Software\key when it is missing.
bool open_and_close(const char* key, bool current_user)
{
    ScopedRegKey made(key, current_user);
    return made.is_open();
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
    UninstallRecord record(product_name.c_str());
    // Every value counts: a record with one missing removes less than was made.
    bool written = true;
    // The program's path is quoted: the system would otherwise start C:\Program.exe
    // for an uninstaller below C:\Program Files, when such a file exists.
    String program("\"");
    program.append(state.uninstaller_path);
    program.append_char('"');
    String uninstall = program;
    uninstall.append(" ");
    uninstall.append(state.uninstall_arguments);
    String quiet_uninstall = program;
    quiet_uninstall.append(" /a ");
    quiet_uninstall.append(state.uninstall_arguments);
    written &= record.set_text(UninstallValue::uninstall_string, uninstall.c_str(), IfEmpty::write);
    written &= record.set_text(UninstallValue::quiet_uninstall_string, quiet_uninstall.c_str(), IfEmpty::write);
    written &= record.set_text(UninstallValue::display_name, product_name.c_str(), IfEmpty::write);
    written &= record.set_text(UninstallValue::install_source, state.own_path.c_str(), IfEmpty::write);
    written &= record.set_text(UninstallValue::display_version, header.version.c_str(), IfEmpty::remove);
    written &= record.set_text(UninstallValue::publisher, header.publisher.c_str(), IfEmpty::remove);
    written &= record.set_text(UninstallValue::install_location, state.install_dir.c_str(), IfEmpty::write);
    written &= record.set_text(UninstallValue::install_date, local_date_time_text().c_str(), IfEmpty::write);
    int point = header.version.find_char('.', 0);
    if (point >= 0) {
        written &= record.set_number(UninstallValue::version_major, static_cast<uint32_t>(header.version.to_int()));
        written &= record.set_number(UninstallValue::version_minor, static_cast<uint32_t>(header.version.to_int_at(point + 1)));
    }
    written &= record.set_text(UninstallValue::product_registry, header.product_registry_key.c_str(), IfEmpty::remove);
    written &= record.set_text(UninstallValue::product_start_menu, state.product_start_menu.c_str(), IfEmpty::remove);
    written &= record.set_text(UninstallValue::shared_path, state.shared_dir.c_str(), IfEmpty::remove);
    written &= record.set_text(UninstallValue::product_fonts, state.font_list.c_str(), IfEmpty::remove);
    written &= record.set_number(UninstallValue::product_flags, header.flags);
    // Copying over an installation leaves the count of the one that made the folders.
    if (state.made_folders_above > 0)
        written &= record.set_number(UninstallValue::made_folders_above, static_cast<uint32_t>(state.made_folders_above));
    written &= record.set_text(UninstallValue::uninstall_batch1, header.pre_uninstall_batch.c_str(), IfEmpty::remove);
    written &= record.set_text(UninstallValue::uninstall_batch2, header.post_uninstall_batch.c_str(), IfEmpty::remove);

    bool stored = written && record.text(UninstallValue::uninstall_string) == uninstall;
    if (!stored)
        state.problems.append("Unable to register the uninstall information.  Uninstall will not work properly.\r\n\r\n");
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
    // A log that cannot be written ends the run with problems (after the report).
    if (!finish_installation(state.problems, state.install_dir.c_str(), header.flags, state.reinstall,
                             true /*report*/, header.version.c_str()))
        state.problems.append("Unable to append to the installation log file.\r\n");
    if (!automatic_mode) {
        print_text("\r\nPress any key to exit this installation program.");
        flush_keyboard();
        wait_for_key();
        print_line("");
    }
    // Run after the report: a failure can only be told, and it ends the run with problems.
    if (!run_batch(state.install_dir.c_str(), state.shared_dir.c_str(), header.exit_batch)) {
        print_line("Failed to run the exit batch.");
        state.problems.append("Failed to run the exit batch.\r\n");
    }
    remove_directory(state.shared_dir.c_str());
    remove_directory(state.install_dir.c_str());
    set_run_outcome(state.problems.is_empty() ? RunOutcome::complete : RunOutcome::with_problems);
    end_program();
}
