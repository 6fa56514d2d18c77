#include "core32/output.h"
#include "core32/problems.h"
#include "product/installed_files.h"
#include "product/program_state.h"
#include "system/directories.h"
#include "system/line_reader.h"
#include "system/path_text.h"

namespace {

// The folder that held a file that is gone, then each folder above it, while
// they are empty and lie below the installation directory. Left standing,
// folders such as bin\ that the installation made would keep the installation
// directory (and with it the self-removal's rd) from ever succeeding.
void remove_emptied_folders(String folder, const char* directory)
{
    while (is_below_directory(folder.c_str(), directory) && remove_directory(folder.c_str())) {
        if (!remove_last_component(folder))
            break;
    }
}

} // namespace

void remove_installed_files(const char* directory, String& problems)
{
    clear_installed_file_list();
    // The folders of a file that is gone are tried once the list moves on to
    // another folder: one try per folder, not one per file.
    String emptied;
    auto gone = [&](const String& path) {
        String folder = parent_directory(path.c_str());
        if (folder != emptied) {
            if (!emptied.is_empty())
                remove_emptied_folders(emptied, directory);
            emptied = folder;
        }
    };
    LineReader listed;
    if (listed.open(join_path(directory, INSTALLED_LIST_NAME).c_str())) {
        for (String path; listed.next(path);) {
            // In pieces, never formatted: a path may be longer than a formatted text.
            if (delete_file(path.c_str())) {
                print_text("Deleted ");
                print_text(path.c_str());
                print_text("\r\n");
                gone(path);
            } else if (!file_present(path.c_str())) {
                // Missing, not merely held open by someone else: that one is a problem.
                gone(path);
            } else {
                add_problem(problems, (String("Unable to delete \"") + path + "\"\r\n").c_str());
                record_installed_path(path.c_str());
            }
        }
        if (listed.lines_passed_over() > 0)
            problems.append_format("%d lines of %s are too long to name a file and were passed over.\r\n",
                                   listed.lines_passed_over(), INSTALLED_LIST_NAME);
    }
    if (!emptied.is_empty())
        remove_emptied_folders(emptied, directory);
    delete_file(join_path(directory, INSTALL_LOG_NAME).c_str());
    save_installed_file_list(directory);
    clear_installed_file_list();
}
