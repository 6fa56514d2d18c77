#include "console/prompts.h"
#include "core32/fatal.h"
#include "core32/output.h"
#include "installer/install_state.h"
#include "installer/pre_installation_dialogue.h"
#include "product/program_state.h"
#include "product/uninstall_record.h"
#include "system/directories.h"
#include "system/path_text.h"
#include "system/shell_folders.h"

namespace {

// Why the typed directory cannot be used: printed, and the prompt comes back.
// An empty text is an acceptable directory.
bool refuse_directory(const String& directory)
{
    if (!is_complete_path(directory.c_str())) {
        print_message("You must specify a complete drive and path such as \"c:\\work\".\r\n");
        return true;
    }
    char letter = drive_letter(directory.c_str());
    if (!drive_available(letter)) {
        // A first character that is no letter (1:\x) is shown as typed.
        print_message("Drive %c: is not available.\r\n", letter ? letter : directory.first_char());
        return true;
    }
    if (directory.length() <= 3) {
        print_message("You cannot install to a root directory.\r\n");
        return true;
    }
    String program_files = program_files_folder();
    if (same_path(directory.c_str(), program_files.c_str())) {
        print_message("You cannot install to the root of the %s directory.  You can only install to a "
                      "subdirectory of it.\r\n",
                      program_files.c_str());
        return true;
    }
    return false;
}

// How many folders above directory are missing: making directory makes them,
// and the removal takes them again once they are empty (a maker's folder).
int missing_folders_above(const String& directory)
{
    int missing = 0;
    String folder = directory;
    while (missing < static_cast<int>(MAX_FOLDERS_ABOVE) && remove_last_component(folder) &&
           !directory_exists(folder.c_str()))
        ++missing;
    return missing;
}

} // namespace

void settle_install_directory(InstallState& state)
{
    String& directory = state.install_dir;
    if (automatic_mode || !(state.header.flags & FLAG_ASK_DIRECTORY)) {
        state.made_folders_above = missing_folders_above(directory);
        create_directory_tree_or_die(directory.c_str());
        return;
    }
    for (;;) {
        print_line("Enter the location you wish to install to.  You can press Escape to abort.");
        if (!edit_line(directory))
            user_abort();
        print_line("\r\n");
        directory.trim();
        if (directory.is_empty() || refuse_directory(directory))
            continue;

        bool exists = directory_exists(directory.c_str());
        print_text(exists ? "That directory already exists.  Are you sure you want to proceed? (Y/N) "
                          : "That directory does not exist.  Do you want to create it? (Y/N) ");
        bool yes = ask_yes_no();
        print_line("");
        if (!yes)
            continue;
        state.made_folders_above = exists ? 0 : missing_folders_above(directory);
        if (exists || create_directory_tree(directory.c_str()))
            return;
        print_message("Unable to create directory: %s\r\n", directory.c_str());
    }
}
