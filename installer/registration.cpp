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

// Adds one count to (raise) or takes one away from each font of a ProductFonts
// text; false when a count could not be raised.
bool count_fonts(SharedCounts& counts, const String& fonts, const char* fonts_dir, bool raise)
{
    bool all_counted = true;
    for_each_font_path(fonts, fonts_dir, [&](const String& path) {
        if (raise)
            all_counted &= counts.add(path);
        else
            counts.release(path);
    });
    return all_counted;
}

// Takes one count away from each file of a SharedFiles text.
void release_listed_files(SharedCounts& counts, const String& names, const char* shared_dir)
{
    String listed = names;
    for (SharedFile file; take_shared_file(listed, shared_dir, file);) {
        if (!file.path.is_empty())
            counts.release(file.path);
    }
}

// Shown, and kept for the log.
void report_counts_not_raised(InstallState& state)
{
    static const char FAILURE[] = "REGISTRY ERROR:  Unable to increment common file reference counts.";
    add_problem_about(state.problems, FAILURE, "", "\r\n\r\n");
    print_line(FAILURE);
}

// Counts this installation's shared files and fonts in place of those that the
// record lists, and lists them; false when any count or list stays behind.
bool raise_counts(InstallState& state, UninstallRecord& record, SharedCounts& counts, const String& old_names,
                  const String& old_fonts)
{
    const char* shared_dir = state.shared_dir.c_str();
    String fonts_dir = fonts_folder();
    // Also an installation that was cut short before it was complete counted
    // what its record lists: those counts are this product's already.
    release_listed_files(counts, old_names, shared_dir);
    count_fonts(counts, old_fonts, fonts_dir.c_str(), false /*raise*/);

    // Only a file whose count went up is listed: its removal takes the count
    // down again. One that could not be counted stays when the product goes.
    String new_names;
    bool all_counted = true;
    Cursor cursor;
    for (String* item = state.shared_file_names.first(cursor); item; item = state.shared_file_names.next(cursor)) {
        if (counts.add(join_path(shared_dir, item->c_str())))
            append_shared_name(new_names, *item);
        else
            all_counted = false;
    }
    if (fonts_dir.is_empty() && !state.font_list.is_empty())
        all_counted = false;
    all_counted &= count_fonts(counts, state.font_list, fonts_dir.c_str(), true /*raise*/);
    // (An empty list removes the value, which need not be there.)
    if (!record.set_text(UninstallValue::shared_files, new_names.c_str(), IfEmpty::remove) && !new_names.is_empty()) {
        // Unlisted, the counts would never be taken down: they are taken back.
        release_listed_files(counts, new_names, shared_dir);
        all_counted = false;
    }
    // The fonts are listed as they are counted, so that a later run finds their
    // counts. (Unlisted, a font's count stays one too high: the font stays.)
    return record.set_text(UninstallValue::product_fonts, state.font_list.c_str(), IfEmpty::remove) && all_counted;
}

// The shared files and the fonts are counted per product that uses them, so
// that a removal deletes one only when no other product needs it any more.
void count_shared_files(InstallState& state)
{
    UninstallRecord record(product_name.c_str());
    String old_names = record.text(UninstallValue::shared_files);
    String old_fonts = record.text(UninstallValue::product_fonts);
    SharedCounts counts;
    if (!counts.is_open() || !raise_counts(state, record, counts, old_names, old_fonts))
        report_counts_not_raised(state);
}

// A shortcut that could not be made: shown after lead and kept for the log.
void report_failure(String& problems, const char* lead, const char* failure, const String& what)
{
    print_text(lead);
    print_text(failure);
    print_text(what.c_str());
    add_problem_about(problems, failure, what.c_str(), "\r\n\r\n");
}

// What every shortcut to one program holds besides its own path: passed as one
// argument down the helpers below.
struct LinkTarget {
    const char* program;
    const char* arguments; // null for none
    const char* work_dir;  // null for none
};

// Makes the link folder\name and lists it for the removal. false without the
// folder (the link would land in the current directory) and when the link
// cannot be made; link holds the path tried either way.
bool make_listed_shortcut(String& link, const String& folder, const char* name, const LinkTarget& target)
{
    link = join_path(folder.c_str(), name);
    if (folder.is_empty() || !create_shortcut(link, target.program, target.arguments, target.work_dir))
        return false;
    record_installed_path(link.c_str());
    return true;
}

// The same below the user's shell folder of that name ("Desktop", "Startup").
bool make_shell_shortcut(String& link, const char* shell_folder, const char* name, const LinkTarget& target)
{
    return make_listed_shortcut(link, user_shell_folder(shell_folder), name, target);
}

// The same in the product's folder of the Start Menu.
bool make_menu_shortcut(String& link, const InstallState& state, const char* label, const LinkTarget& target)
{
    String name = join_path(state.product_start_menu.c_str(), label);
    return make_shell_shortcut(link, "Start Menu", name.c_str(), target);
}

// The shortcuts that stored files asked for, then the uninstaller's own.
void create_shortcuts(InstallState& state)
{
    print_text("Creating shortcuts...");
    bool all_ok = true;
    bool menu_made = false;
    String link;
    Cursor cursor;
    for (ShortcutRequest* request = shortcut_list.first(cursor); request; request = shortcut_list.next(cursor)) {
        const char* label = request->label.c_str();
        const LinkTarget target = {request->target.c_str(), nullptr, state.install_dir.c_str()};
        bool made = true;
        if (request->desktop)
            made &= make_shell_shortcut(link, "Desktop", label, target);
        if (request->start_menu) {
            bool in_menu = make_menu_shortcut(link, state, label, target);
            menu_made |= in_menu;
            made &= in_menu;
        }
        if (request->startup)
            made &= make_shell_shortcut(link, "Startup", label, target);
        if (!made) {
            all_ok = false;
            report_failure(state.problems, "\n", "Unable to create shortcut: ", request->label);
        }
    }

    state.uninstall_arguments = "/u:\"";
    state.uninstall_arguments.append(product_name);
    state.uninstall_arguments.append_char('"');
    if (state.header.flags & FLAG_UNINSTALLABLE) {
        const LinkTarget uninstaller = {state.uninstaller_path.c_str(), state.uninstall_arguments.c_str(), nullptr};
        String label("Uninstall ");
        label.append(product_name);
        if (menu_made && !make_menu_shortcut(link, state, label.c_str(), uninstaller)) {
            all_ok = false;
            report_failure(state.problems, "\n", "Failed to create start menu uninstaller:\r\n", link);
        }
        if (!make_listed_shortcut(link, state.install_dir, label.c_str(), uninstaller)) {
            all_ok = false;
            report_failure(state.problems, "\r\n", "Failed to create ", link);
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
        add_problem_about(state.problems, "Failure creating registry keys: ", key.c_str(), "\r\n\r\n");
        print_line("FAILED");
    }
}

constexpr int value_index(UninstallValue value)
{
    return static_cast<int>(value);
}

constexpr uint32_t value_bit(UninstallValue value)
{
    return 1u << value_index(value);
}

// The values that the list of installed programs and the uninstaller read.
void store_uninstall_info(InstallState& state)
{
    const ArchiveHeader& header = state.header;
    print_text("Storing uninstall info...");
    UninstallRecord record(product_name.c_str());
    // The program's path is quoted: the system would otherwise start C:\Program.exe
    // for an uninstaller below C:\Program Files, when such a file exists.
    String uninstall("\"");
    uninstall.append(state.uninstaller_path);
    uninstall.append("\" ");
    const int arguments_at = uninstall.length();
    uninstall.append(state.uninstall_arguments);
    // The quiet removal asks nothing: /a (automatic mode) before the arguments.
    String quiet_uninstall = uninstall;
    quiet_uninstall.insert("/a ", arguments_at);
    const String date = local_date_time_text();

    // Each value's text in the order of UninstallValue; null for the numbers.
    const String* const texts[] = {
        nullptr, // SharedFiles: count_shared_files writes it
        &uninstall,
        &quiet_uninstall,
        &product_name,
        &state.own_path,
        &header.version,
        &header.publisher,
        &state.install_dir,
        &date,
        nullptr, // VersionMajor
        nullptr, // VersionMinor
        &header.product_registry_key,
        &state.product_start_menu,
        &state.shared_dir,
        &state.font_list,
        nullptr, // ProductFlags
        nullptr, // MadeFoldersAbove
        &header.pre_uninstall_batch,
        &header.post_uninstall_batch,
    };
    static_assert(sizeof texts / sizeof texts[0] == static_cast<size_t>(value_index(UninstallValue::uninstall_batch2) + 1),
                  "one entry per value");
    // The texts that are not stored when empty: the value is removed instead.
    constexpr uint32_t REMOVED_WHEN_EMPTY =
        value_bit(UninstallValue::display_version) | value_bit(UninstallValue::publisher) |
        value_bit(UninstallValue::product_registry) | value_bit(UninstallValue::product_start_menu) |
        value_bit(UninstallValue::shared_path) | value_bit(UninstallValue::product_fonts) |
        value_bit(UninstallValue::uninstall_batch1) | value_bit(UninstallValue::uninstall_batch2);

    uint32_t numbers[sizeof texts / sizeof texts[0]];
    uint32_t numbers_written = value_bit(UninstallValue::product_flags);
    numbers[value_index(UninstallValue::product_flags)] = header.flags;
    int point = header.version.find_char('.', 0);
    if (point >= 0) {
        numbers_written |= value_bit(UninstallValue::version_major) | value_bit(UninstallValue::version_minor);
        numbers[value_index(UninstallValue::version_major)] = static_cast<uint32_t>(header.version.to_int());
        numbers[value_index(UninstallValue::version_minor)] = static_cast<uint32_t>(header.version.to_int_at(point + 1));
    }
    // Copying over an installation leaves the count of the one that made the folders.
    if (state.made_folders_above > 0) {
        numbers_written |= value_bit(UninstallValue::made_folders_above);
        numbers[value_index(UninstallValue::made_folders_above)] = static_cast<uint32_t>(state.made_folders_above);
    }

    // Every value counts: a record with one missing removes less than was made.
    bool written = true;
    for (int index = value_index(UninstallValue::uninstall_string); index <= value_index(UninstallValue::uninstall_batch2);
         ++index) {
        const UninstallValue value = static_cast<UninstallValue>(index);
        if (const String* text = texts[index])
            written &= record.set_text(value, text->c_str(),
                                       REMOVED_WHEN_EMPTY >> index & 1 ? IfEmpty::remove : IfEmpty::write);
        else if (numbers_written >> index & 1)
            written &= record.set_number(value, numbers[index]);
    }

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
    // The problems text goes into the log; what fails from here on is only told,
    // and ends the run with problems: the log itself, the exit batch.
    bool with_problems = !state.problems.is_empty();
    if (!finish_installation(state.problems.c_str(), state.install_dir.c_str(), header.flags, state.reinstall,
                             true /*report*/, header.version.c_str()))
        with_problems = true;
    if (!automatic_mode) {
        print_text("\r\nPress any key to exit this installation program.");
        flush_keyboard();
        wait_for_key();
        print_line("");
    }
    // Run after the report.
    if (!run_batch(state.install_dir.c_str(), state.shared_dir.c_str(), header.exit_batch)) {
        print_line("Failed to run the exit batch.");
        with_problems = true;
    }
    remove_directory(state.shared_dir.c_str());
    remove_directory(state.install_dir.c_str());
    set_run_outcome(with_problems ? RunOutcome::with_problems : RunOutcome::complete);
    end_program();
}
