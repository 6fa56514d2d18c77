#include "core32/output.h"
#include "installer/program_state.h"
#include "system/directories.h"
#include "system/path_text.h"
#include "system/whole_files.h"
#include "uninstaller/installed_files.h"

namespace {

// The folder that held a file that is gone, then each folder above it, while
// they are empty and lie below the installation directory. Left standing,
// folders such as bin\ that the installation made would keep the installation
// directory (and with it the self-removal's rd) from ever succeeding.
void remove_emptied_folders(const String& file, const char* directory)
{
    String folder = parent_directory(file.c_str());
    while (is_below_directory(folder.c_str(), directory) && remove_directory(folder.c_str())) {
        if (!remove_last_component(folder))
            break;
    }
}

} // namespace

void remove_installed_files(const char* directory, String& problems)
{
    installed_file_list.clear();
    String listed;
    read_file(join_path(directory, INSTALLED_LIST_NAME).c_str(), listed);
    while (!listed.is_empty()) {
        String path = listed.take_line();
        if (path.is_empty())
            continue;
        // Missing, not merely held open by someone else: that one is a problem.
        if (!file_present(path.c_str())) {
            remove_emptied_folders(path, directory);
            continue;
        }
        if (delete_file(path.c_str())) {
            print_format("Deleted %s\r\n", path.c_str());
            remove_emptied_folders(path, directory);
        } else {
            problems.append_format("Unable to delete \"%s\"\r\n", path.c_str());
            record_installed_path(path.c_str());
        }
    }
    delete_file(join_path(directory, INSTALL_LOG_NAME).c_str());
    save_installed_file_list(directory);
    installed_file_list.clear();
}
