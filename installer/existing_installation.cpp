#include "console/prompts.h"
#include "core32/fatal.h"
#include "core32/output.h"
#include "installer/completion.h"
#include "installer/dialogue_text.h"
#include "installer/install_state.h"
#include "installer/pre_installation_dialogue.h"
#include "product/program_state.h"
#include "system/directories.h"
#include "uninstaller/uninstall_product.h"

namespace {

// Asks the question that the texts before it printed: a text that carries the
// product's name or location is printed as it stands, never used as a format.
// (Called, not inlined: its three calls would stand at every question.)
__attribute__((noinline)) bool ask_after(const char* question_end)
{
    print_text(question_end);
    print_text(" (Y/N) ");
    return ask_yes_no();
}

// true for copying over the earlier installation at location, false for
// removing it first; a No to every alternative ends the process.
bool choose_copy_over(const InstallState& state, const String& location)
{
    const bool must_remove = state.header.flags & FLAG_UNINSTALL_FIRST;
    if (automatic_mode)
        return !must_remove;

    print_text(installed_version_words(state.earlier_version, state.header.version.c_str()));
    print_text(" of ");
    print_text(product_name.c_str());
    print_text(" is installed at:\r\n");
    print_text(location.c_str());
    print_text("\r\n\r\n");
    bool yes = ask_after(must_remove ? "You must uninstall the previous installation first.\r\nDo you wish to do this now?"
                                     : "Do you want to copy over the previous installation?  This will not erase any "
                                       "of your working files and is generally safe.");
    if (!must_remove) {
        print_line("");
        if (yes)
            return true;
        print_text("You cannot install ");
        print_text(product_name.c_str());
        yes = ask_after(" twice.\r\n\r\nDo you want to uninstall it?");
    }
    if (!yes)
        end_declined();
    print_line("");
    return false;
}

// Removes the earlier installation; when that fails the user may go on anyway,
// otherwise the log goes to the old location and the process ends.
void remove_earlier_installation(InstallState& state, const String& location)
{
    static const char FAILED[] = "The previous installation could not be uninstalled.\r\n\r\n";
    if (!uninstall_product(product_name)) {
        bool proceed = false;
        if (!automatic_mode) {
            print_text("\r\n");
            print_text(FAILED);
            proceed = ask_after("Are you sure you want to proceed with the installation?");
            print_line("");
        }
        if (!proceed) {
            finish_installation(FAILED, location.c_str(), state.header.flags, false /*reinstall*/,
                                false /*report*/, state.header.version.c_str());
            // Nobody was asked in automatic mode: the installation failed.
            set_run_outcome(automatic_mode ? RunOutcome::failed : RunOutcome::declined);
            end_program();
        }
    }
    // The key is made anew once the directory is answered (make_product_places).
    print_line("");
}

} // namespace

bool settle_existing_installation(InstallState& state)
{
    if (!(state.header.flags & FLAG_UNINSTALLABLE))
        return false;
    const String& location = state.earlier_location;
    if (location.is_empty() || !directory_exists(location.c_str()))
        return false;

    if (choose_copy_over(state, location)) {
        state.reinstall = true;
        state.install_dir = location;
        return true;
    }
    remove_earlier_installation(state, location);
    return false;
}
