#include "uninstaller/uninstall_product.h"

#include "archive/archive_header.h"
#include "console/prompts.h"
#include "core32/fatal.h"
#include "core32/output.h"
#include "core32/problems.h"
#include "product/batch.h"
#include "product/installed_files.h"
#include "product/program_state.h"
#include "product/shared_counts.h"
#include "product/uninstall_lists.h"
#include "product/uninstall_record.h"
#include "system/directories.h"
#include "system/fonts.h"
#include "system/path_text.h"
#include "system/registry.h"
#include "system/shell_folders.h"

#include <cstdint>
#include <cstring>

namespace {

// Whether the key Software\path has neither subkeys nor values (a missing key
// is made by the look and found empty); false when it cannot be looked at.
bool software_key_is_empty(const String& path, bool current_user)
{
    if (!reg_open_software(path.c_str(), current_user))
        return false;
    bool empty = reg_key_is_empty();
    reg_close();
    return empty;
}

// At most this many start-menu folders and product keys go, each from the
// product's own one up through its parents.
constexpr int MAX_START_MENU_FOLDERS = 20;
constexpr int MAX_KEY_CHAIN = 20;

// Whether text begins with the literal prefix (the C runtime's compare: no
// code of the program's own for two constant prefixes).
template <int N>
bool begins_with(const String& text, const char (&prefix)[N])
{
    return std::strncmp(text.c_str(), prefix, N - 1) == 0;
}

const char UNREGISTER_FAILED[] =
    "The application could not be unregistered in the operating system.\r\n"
    "\tIt will still be listed as an installed program.\r\n"
    "However, this should not cause any problems with your system or\r\n"
    "interfere with future installations.\r\n";

// The confirmation; a No ends the process at once. The question is printed
// in its pieces, the answer's prompt last.
void confirm(const String& product, uint32_t flags, const String& location)
{
    print_format("\r\nThis will uninstall %s.\r\n\r\n", product.c_str());
    if (flags & FLAG_REMOVE_DIRECTORY)
        print_format("WARNING: you should first move any personal files located in:\r\n%s\r\n\r\n"
                     "This directory will be completely removed.\r\n\r\n",
                     location.c_str());
    print_text("Do you wish to proceed? (Y/N) ");
    if (!ask_yes_no())
        end_declined();
    print_line("");
}

// The counts of shared files and fonts could not be opened or taken down, or
// the list of shared files not rewritten: what stays listed is for a later run.
void report_counts_kept(String& problems)
{
    problems.append("REGISTRY ERROR: Unable to decrement common file reference counts.\r\n\r\n");
}

// The pre-uninstallation batch: one that cannot be started is fatal; once run
// it is not run again.
void run_pre_uninstallation_batch(UninstallRecord& record, const String& location, const String& shared_dir)
{
    String batch = record.text(UninstallValue::uninstall_batch1);
    if (batch.is_empty())
        return;
    if (!run_batch(location.c_str(), shared_dir.c_str(), batch))
        fatal_error("Unable to run the pre-uninstallation batch.  The uninstaller must abort.");
    record.remove(UninstallValue::uninstall_batch1);
}

// Unloads the font and deletes its file; true when the file is gone (deleted
// or missing). A font is loaded only until the user logs off (under Wine only
// in the process that added it), so once its file is gone the font counts as
// gone whether or not the system unloaded it; a file that stays keeps it the
// product's.
bool remove_font(const String& file_name, const String& path)
{
    unload_font(file_name.c_str());
    return delete_file_if_present(path.c_str());
}

// What taking this product's count off a shared file or font found.
enum class CountTaken { used_up, still_used_by_others, unchanged };

// A count of 0, or one above largest_taken, is used up and stays as it is:
// the shared files' counts are read as signed numbers, the fonts' as unsigned
// ones.
CountTaken take_count(SharedCounts& counts, const String& path, uint32_t largest_taken)
{
    const uint32_t left = counts.count(path) - 1;
    if (left >= largest_taken)
        return CountTaken::used_up;
    if (!counts.set(path, left))
        return CountTaken::unchanged;
    return left > 0 ? CountTaken::still_used_by_others : CountTaken::used_up;
}

// The product's fonts; ProductFonts is rewritten with the fonts that stay.
void remove_fonts(UninstallRecord& record, uint32_t flags, String& problems)
{
    String fonts = record.text(UninstallValue::product_fonts);
    if (fonts.is_empty())
        return;
    String folder = fonts_folder();
    // Without the folder or the counts nothing can be decided: every font stays
    // listed for a later run.
    if (folder.is_empty()) {
        problems.append("Failed to remove the fonts: the Fonts folder is not known.\r\n");
        return;
    }
    SharedCounts counts;
    if (!counts.is_open()) {
        report_counts_kept(problems);
        return;
    }
    String kept;
    bool deleted = false;
    for (String name, file_name; take_font_item(fonts, name, file_name);) {
        String path = font_file_path(folder.c_str(), file_name);
        if (path.is_empty()) {
            // Only a file of the Fonts folder is the product's font; the item is dropped.
            add_problem_about(problems, "Not removed, it is no file of the Fonts folder: font \"", file_name.c_str(),
                              "\"\r\n");
            continue;
        }
        const CountTaken taken = take_count(counts, path, UINT32_MAX);
        // Another product installed it as well: it stays, and no longer lists this product.
        if (taken == CountTaken::still_used_by_others)
            continue;
        if (taken == CountTaken::unchanged) {
            report_counts_kept(problems);
        } else {
            if (!automatic_mode && (flags & FLAG_ASK_PER_FONT)) {
                print_format("\r\nDo you want to delete the font '%s'? (Y/N) ", name.c_str());
                // A No leaves it installed, and no longer listed.
                if (!ask_yes_no())
                    continue;
            }
            const bool removed = remove_font(file_name, path);
            if (removed) {
                deleted = true;
                print_format("Deleted font %s\r\n", name.c_str());
            }
            // Its file gone, the font stays listed until the system forgets it too.
            if (removed && forget_font(name.c_str(), file_name.c_str()))
                continue;
            add_problem_format(problems, "Failed to remove font %s\r\n", file_name.c_str());
        }
        append_font_item(kept, name, file_name);
    }
    if (!record.set_text(UninstallValue::product_fonts, kept.c_str(), IfEmpty::write))
        problems.append("REGISTRY ERROR: Unable to record the fonts that were removed.\r\n\r\n");
    if (deleted)
        broadcast_font_change();
}

// The start-menu folder and each parent that it leaves empty, only for a
// folder below Programs.
void remove_start_menu_folder(const UninstallRecord& record, String& problems)
{
    String menu = record.text(UninstallValue::product_start_menu);
    String start_menu = start_menu_folder();
    if (!begins_with(menu, "Programs\\"))
        return;
    // Without the Start Menu folder the path would name a folder of the
    // current directory; the folder stays listed for a later run.
    if (start_menu.is_empty()) {
        add_problem_about(problems, "Unable to remove the folder ", menu.c_str(), "\r\n");
        return;
    }
    String folder = join_path(start_menu.c_str(), menu.c_str());
    for (int i = 0; i < MAX_START_MENU_FOLDERS; ++i) {
        if (remove_directory(folder.c_str())) {
            print_deleted(folder.c_str());
        } else if (directory_exists(folder.c_str())) {
            report_empty_folder_kept(folder, problems);
            break;
        }
        // A folder gone already (an earlier run took it) lets its parents be tried.
        if (!remove_last_component(folder))
            break;
    }
}

// A shared file whose count is used up: deleted (outside automatic mode when
// the user agrees) together with its count value. false when it could not be
// deleted: it then stays listed, so that a later run (whose count of it is
// used up already) deletes it.
bool offer_shared_file(SharedCounts& counts, const String& path, String& problems)
{
    if (!file_present(path.c_str()))
        return true;
    if (!automatic_mode) {
        print_format("\r\nThe following shared file is no longer used:\r\n%s\r\nDo you want to delete this file? (Y/N) ",
                     path.c_str());
        if (!ask_yes_no())
            return true;
    }
    if (delete_file(path.c_str())) {
        print_deleted(path.c_str());
        counts.set(path, 0); // the count goes with the file
        return true;
    }
    print_format("Unable to delete \"%s\"\r\n", path.c_str());
    report_file_kept(path.c_str(), problems);
    return false;
}

// The shared files. SharedFiles keeps only the files still to be done: one whose
// count could not be lowered, and one whose count is used up but which could
// not be deleted (its count value is gone, so a later run deletes it without
// taking a count down). A file whose count was taken down and still counts
// other products leaves the list: a later run of a removal that ends with
// problems then has no count to take down a second time (nor has a later
// copy-over installation, which releases the counts that SharedFiles lists).
// When the counts cannot be opened, SharedFiles stays for a later run.
void release_shared_files(UninstallRecord& record, const String& shared_dir, String& problems)
{
    String listed = record.text(UninstallValue::shared_files);
    if (listed.is_empty())
        return;
    SharedCounts counts;
    if (!counts.is_open()) {
        report_counts_kept(problems);
        return;
    }
    String kept;
    for (SharedFile file; take_shared_file(listed, shared_dir.c_str(), file);) {
        if (file.path.is_empty()) {
            add_problem_about(problems, "Not removed, it is no file of the shared directory: \"", file.name.c_str(),
                              "\"\r\n");
            continue;
        }
        const CountTaken taken = take_count(counts, file.path, INT32_MAX);
        if (taken == CountTaken::unchanged) {
            // Still counted: it stays listed for a later run.
            append_shared_name(kept, file.name);
            report_counts_kept(problems);
            continue;
        }
        if (taken == CountTaken::still_used_by_others)
            continue;
        // A file elsewhere is not this product's to delete, whatever its count says.
        if (file.in_shared_directory && !offer_shared_file(counts, file.path, problems))
            append_shared_name(kept, file.name);
    }
    if (!record.set_text(UninstallValue::shared_files, kept.c_str(), IfEmpty::remove))
        report_counts_kept(problems);
}

// The shared directory, when nothing is left in it.
void remove_shared_directory(const String& shared_dir, String& problems)
{
    print_line("");
    if (remove_directory(shared_dir.c_str()))
        print_format("Removed %s\r\n", shared_dir.c_str());
    else
        report_empty_folder_kept(shared_dir, problems);
}

// The product's own keys under both roots. While any of them stays, the key
// stays listed, for a later run.
void remove_product_keys(UninstallRecord& record, String& problems)
{
    String key = record.text(UninstallValue::product_registry);
    if (key.is_empty())
        return;
    const bool machine = delete_registry_key_chain(key, false /*current_user*/);
    const bool user = delete_registry_key_chain(key, true /*current_user*/);
    if (!machine || !user || !record.remove(UninstallValue::product_registry))
        add_problem_about(problems, "Unable to delete the registry key ", key.c_str(), "\r\n");
}

// The whole installation directory; never the Program Files folder itself.
void expunge_directory(const String& location, String& problems)
{
    if (same_path(location.c_str(), program_files_folder().c_str())) {
        problems.append_format("The directory %s cannot be expunged.\r\n", location.c_str());
        return;
    }
    remove_directory_tree(location.c_str());
    print_format("Expunged %s\r\n\r\n", location.c_str());
}

// The post-uninstallation batch and the unregistration, only in a run without
// problems so far.
void unregister_product(UninstallRecord& record, const String& product, bool has_folder, const String& location,
                        String& problems)
{
    // An empty batch runs nothing and succeeds.
    String batch = record.text(UninstallValue::uninstall_batch2);
    if (has_folder && !run_batch(drive_root(location.c_str()).c_str(), "", batch)) {
        problems.append("Failed to run the post-uninstallation batch.\r\n");
        return;
    }
    record.remove(UninstallValue::uninstall_batch2);
    if (!UninstallRecord::unregister(product.c_str()))
        problems.append(UNREGISTER_FAILED);
}

// The final report; true for a complete removal.
bool report(const String& product, const String& problems)
{
    set_run_outcome(problems.is_empty() ? RunOutcome::complete : RunOutcome::with_problems);
    if (problems.is_empty()) {
        print_format("%s has successfully been uninstalled.\r\n", product.c_str());
        return true;
    }
    // The problems printed as they are, never formatted: those of a large
    // product may be longer than a formatted text is allowed to be.
    print_format("\r\n%s could not be completely uninstalled.\r\nThe following problems occurred:\r\n\r\n",
                 product.c_str());
    print_text(problems.c_str());
    print_text("\r\nYou can attempt to complete the uninstallation at another time.\r\n");
    return false;
}

// The installation folder as the key names it: a complete path (c:\...) or a
// network path (\\server\share). Anything else, such as the empty value of a
// key that an installation left when it failed before writing its values,
// names no folder: then no folder is acted on, the current one least of all.
bool names_a_folder(const String& location)
{
    return is_complete_path(location.c_str()) || (begins_with(location, "\\\\") && location.length() > 2);
}

} // namespace

bool uninstall_product(const String& product, String* removed_location, int* made_folders_above)
{
    if (!UninstallRecord::exists(product.c_str())) {
        print_message("No product named '%s' is installed.", product.c_str());
        set_run_outcome(RunOutcome::not_installed);
        return false;
    }
    UninstallRecord record(product.c_str());
    if (!record.is_open()) {
        print_message("Unable to access the uninstall information for:\r\n%s\r\n\r\n"
                      "The uninstallation cannot be performed.",
                      product.c_str());
        set_run_outcome(RunOutcome::failed);
        return false;
    }

    const uint32_t flags = record.number(UninstallValue::product_flags);
    const uint32_t folders_above = record.number(UninstallValue::made_folders_above);
    if (flags & FLAG_AUTOMATIC_UNINSTALL)
        automatic_mode = true;
    String problems;
    const String location = record.text(UninstallValue::install_location);
    if (!automatic_mode)
        confirm(product, flags, location);

    const String shared_dir = record.text(UninstallValue::shared_path);
    const bool has_folder = names_a_folder(location);
    if (has_folder)
        run_pre_uninstallation_batch(record, location, shared_dir);
    remove_fonts(record, flags, problems);
    if (has_folder)
        remove_installed_files(location.c_str(), problems);
    remove_start_menu_folder(record, problems);
    release_shared_files(record, shared_dir, problems);
    remove_shared_directory(shared_dir, problems);
    remove_product_keys(record, problems);
    if (has_folder && (flags & FLAG_REMOVE_DIRECTORY))
        expunge_directory(location, problems);
    if (problems.is_empty())
        unregister_product(record, product, has_folder, location, problems);
    if (removed_location)
        *removed_location = has_folder ? location.c_str() : "";
    if (made_folders_above)
        *made_folders_above = has_folder && folders_above <= MAX_FOLDERS_ABOVE ? static_cast<int>(folders_above) : 0;
    return report(product, problems);
}

bool delete_registry_key_chain(const String& path, bool current_user)
{
    String key = path;
    for (int pass = 0; pass < MAX_KEY_CHAIN && !key.is_empty(); ++pass) {
        // The product's own key whatever it holds, the keys the product made
        // below it included; a parent only once nothing else is left in it.
        bool deleted = pass == 0 ? reg_delete_software_key_tree(key.c_str(), current_user)
                                 : reg_delete_software_key(key.c_str(), current_user, true /*only_if_empty*/);
        // A key gone already (an earlier run took it) lets the parents be tried.
        if (!deleted && reg_software_key_exists(key.c_str(), current_user))
            return pass > 0 && !software_key_is_empty(key, current_user);
        if (!remove_last_component(key))
            return true;
    }
    return true;
}
