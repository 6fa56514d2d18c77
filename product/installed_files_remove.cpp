#include "core32/output.h"
#include "core32/problems.h"
#include "product/installed_files.h"
#include "product/program_state.h"
#include "system/directories.h"
#include "system/line_reader.h"
#include "system/path_text.h"
#include "system/whole_files.h"
#include "product/batch_text.h"

bool delete_file_if_present(const char* path)
{
    return delete_file(path) || !file_present(path);
}

void print_deleted(const char* path)
{
    print_text("Deleted ");
    print_text(path);
    print_text("\r\n");
}

void report_file_kept(const char* path, String& problems)
{
    add_problem_about(problems, "Unable to delete \"", path, "\"\r\n");
}

bool report_empty_folder_kept(const String& folder, String& problems)
{
    if (!directory_is_empty(folder.c_str()))
        return false;
    add_problem_about(problems, "Unable to remove the folder ", folder.c_str(), "\r\n");
    return true;
}

namespace {

// The folder that held a file that is gone, then each folder above it, while
// they are empty and lie below the installation directory. Left standing,
// folders such as bin\ that the installation made would keep the installation
// directory (and with it the self-removal's rd) from ever succeeding. One that
// stays empty is a problem and is listed, so that a later run tries it again.
// folder is used up. An empty folder is below no directory: nothing happens.
void remove_emptied_folders(String& folder, const char* directory, String& problems)
{
    while (is_below_directory(folder.c_str(), directory)) {
        if (!remove_directory(folder.c_str())) {
            if (report_empty_folder_kept(folder, problems))
                record_installed_path(folder.c_str());
            return;
        }
        if (!remove_last_component(folder))
            return;
    }
}

// A file of the program's own in the installation directory; one that stays
// is a problem.
void delete_own_file(const String& path, String& problems)
{
    if (!delete_file_if_present(path.c_str()))
        report_file_kept(path.c_str(), problems);
}

} // namespace

void remove_installed_files(const char* directory, String& problems)
{
    clear_installed_file_list();
    // The folders of a file that is gone are tried once the list moves on to
    // another folder: one try per folder, not one per file. A listed folder (one
    // an earlier run could not remove) is tried itself. The path handed over is
    // cut to its folder in place and used up.
    String emptied;
    auto gone = [&](String& path) {
        if (!directory_exists(path.c_str()))
            remove_last_component(path);
        if (path != emptied) {
            remove_emptied_folders(emptied, directory, problems);
            emptied = static_cast<String&&>(path);
        }
    };
    const String list_path = join_path(directory, INSTALLED_LIST_NAME);
    LineReader listed;
    bool list_read = true;
    if (listed.open(list_path.c_str())) {
        for (String path; listed.next(path);) {
            const bool deleted = delete_file(path.c_str());
            if (deleted)
                print_deleted(path.c_str());
            // Gone already (an earlier run took it); one that someone holds is a problem.
            if (deleted || !file_present(path.c_str())) {
                gone(path);
            } else {
                report_file_kept(path.c_str(), problems);
                record_installed_path(path.c_str());
            }
        }
        list_read = !listed.failed();
        if (listed.lines_passed_over() > 0)
            problems.append_format("%d lines of %s are too long to name a file and were passed over.\r\n",
                                   listed.lines_passed_over(), INSTALLED_LIST_NAME);
    } else {
        // No list is no problem; one that is there but cannot be read is.
        list_read = !file_present(list_path.c_str());
    }
    remove_emptied_folders(emptied, directory, problems);
    // The program's own files: the log, a batch file that stayed behind when
    // it could not be deleted after its run, and one that was never renamed
    // into place.
    delete_own_file(join_path(directory, INSTALL_LOG_NAME), problems);
    String batch = join_path(directory, BATCH_FILE_NAME);
    delete_own_file(batch, problems);
    batch.append(WRITING_SUFFIX);
    delete_own_file(batch, problems);
    // A list read only in part stays as it was, for a later run: saved now,
    // it would lose the files it names after the failure.
    if (!list_read || !save_installed_file_list(directory))
        add_problem_about(problems, list_read ? "Unable to write \"" : "Unable to read \"", list_path.c_str(),
                          "\"\r\n");
    clear_installed_file_list();
}
