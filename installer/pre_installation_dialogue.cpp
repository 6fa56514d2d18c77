/*
 * Takes the installation from the archive's header to a settled directory, keeping its results in
 * InstallState. Defaults and the facts about an earlier copy are gathered first, then the user is
 * asked, and the shared directory and uninstall key are made last. Declining the welcome or the
 * licence ends the process from inside the question, so returning from them means consent.
 */
#include "installer/pre_installation_dialogue.h"

#include "console/prompts.h"
#include "core32/fatal.h"
#include "core32/output.h"
#include "core32/standard_output.h"
#include "installer/completion.h"
#include "installer/dialogue_text.h"
#include "installer/install_state.h"
#include "product/program_state.h"
#include "product/uninstall_record.h"
#include "system/directories.h"
#include "system/path_text.h"
#include "system/shell_folders.h"
#include "system/system_directories.h"

#include <cctype>

void run_pre_installation_dialogue(InstallState& state)
{
    prepare_installation(state);
    if (!automatic_mode)
        show_welcome_license_readme(state);
    // true means copying over the earlier installation, whose location is then already in
    // install_dir, so no directory is asked for.
    if (!settle_existing_installation(state))
        settle_install_directory(state);
    make_product_places(state);
}

namespace {

// An uninstall key that exists (or has just been made) and yet cannot be
// opened ends the program before anything is stored.
void require_open(const UninstallRecord& record)
{
    if (!record.is_open())
        fatal_error("Unable to open registry key '%s'", uninstall_key_path(product_name.c_str()).c_str());
}

} // namespace

void read_earlier_installation(InstallState& state)
{
    // Asked before the record is built, because make_product_places makes the key through the same
    // constructor: a product never installed would otherwise get a key here.
    if (!UninstallRecord::exists(product_name.c_str()))
        return;
    UninstallRecord record(product_name.c_str());
    require_open(record);
    state.earlier_location = record.text(UninstallValue::install_location);
    state.earlier_version = record.text(UninstallValue::display_version);
}

void make_product_places(InstallState& state)
{
    if (!(state.header.flags & FLAG_UNINSTALLABLE))
        return;
    create_directory_tree_or_die(state.shared_dir.c_str());
    UninstallRecord made(product_name.c_str());
    require_open(made);
}

void prepare_installation(InstallState& state)
{
    const ArchiveHeader& header = state.header;
    if (header.flags & FLAG_UNINSTALLABLE) {
        // Named now, made once the user has agreed (make_product_places); an
        // earlier installation's key is only read before that.
        state.shared_dir = join_path(common_files_folder_or_die().c_str(), header.publisher.c_str());
        read_earlier_installation(state);
    }

    // With publisher "Maker" and product "Tool" this gives "Programs\Maker\Tool"; a header that
    // names its own folder "Games" gives "Programs\Games", without the publisher.
    state.product_start_menu = "Programs\\";
    if (!header.product_start_menu.is_empty()) {
        state.product_start_menu.append(header.product_start_menu);
    } else {
        if (!header.publisher.is_empty()) {
            state.product_start_menu.append(header.publisher);
            state.product_start_menu.append_char('\\');
        }
        state.product_start_menu.append(product_name);
    }

    // A directory from the command line wins over both the header's default and the product's
    // name.
    if (!state.install_dir.is_empty())
        return;
    const bool default_given = !header.default_dir.is_empty();
    state.install_dir = default_given ? header.default_dir : product_name;
    // Replaced before the path is completed, so "<os>\Tool" already starts with the Windows
    // directory by then. A product name is taken literally.
    if (default_given)
        state.install_dir.replace_all(OS_PLACEHOLDER, windows_directory().c_str());
    // The Program Files folder is looked up even for a default that is already complete, so
    // failing to find it ends the run either way.
    complete_path(state.install_dir, program_files_folder_or_die().c_str());
}

namespace {

// The licence menu: returns once the user agreed; N ends the process.
void agree_to_license(const String& license)
{
    for (;;) {
        print_line("Before installing this software, you must agree to the terms of the license\r\nagreement.\n"
                   "Y) Yes, I agree to the terms.\n"
                   "N) No, I do not agree to the terms.\n"
                   "V) View the license agreement.");
        flush_keyboard();
        int key = wait_for_key();
        // Without console input no answer can ever come: that is a No, not a
        // menu repeated for ever.
        if (key < 0)
            end_declined();
        switch (std::toupper(key)) {
        case 'N':
            // Does not return, so N cannot fall through into the licence view.
            end_declined();
        case 'V':
            print_line("View\r\n");
            view_text("License.TXT", license);
            // Leaves only the switch: the menu comes back after viewing, and Y is still needed to
            // go on.
            break;
        case 'Y':
            print_line("Yes\r\n");
            return;
        default:
            print_line("You must press the Y, N, or V key.\r\n");
            break;
        }
    }
}

} // namespace

void show_welcome_license_readme(const InstallState& state)
{
    const ArchiveHeader& header = state.header;
    // Shown a piece at a time: the placeholders may make it longer than a String holds.
    const String os = windows_directory();
    for (int at = 0; at < header.welcome_text.length();) {
        const char* piece;
        int length;
        // Each call moves at forward by at least one character, so the loop ends; an empty welcome
        // text skips it.
        at = next_welcome_piece(header.welcome_text, at, product_name.c_str(), os.c_str(), piece, length);
        // Written by length, since a piece of plain text has no terminator at its end.
        write_standard_output(piece, length);
    }
    print_line("");
    // No question is printed here, so the welcome text has to carry it.
    if (!ask_yes_no())
        end_declined();
    print_line("");

    if (!header.license_text.is_empty())
        agree_to_license(header.license_text);

    if (!header.readme_text.is_empty()) {
        print_line("There is important information you should read before installing this product.\r\n"
                   "Do you wish to read this information now? (Y/N)");
        // Unlike the questions before it, a No here only skips the text and the installation goes
        // on.
        if (ask_yes_no())
            view_text("Readme.TXT", header.readme_text);
        print_line("");
    }
}
