#include "installer/completion.h"

#include "archive/archive_header.h"
#include "console/pager.h"
#include "console/prompts.h"
#include "core32/fatal.h"
#include "core32/output.h"
#include "installer/local_date_time.h"
#include "installer/version_shown.h"
#include "product/program_state.h"
#include "system/directories.h"
#include "system/path_text.h"
#include "system/system_directories.h"
#include "system/whole_files.h"

namespace {

// How many numbered names view_text tries when the plain name is taken.
constexpr int TEMP_NAME_TRIES = 99;

} // namespace

String log_record_head(const char* product, const char* date_time, bool reinstall,
                       const char* directory, const char* product_version)
{
    // The product's name is joined, not formatted: given by /n:, it may be as
    // long as the command line.
    String head("\r\nInstallation log for: ");
    head.append(product);
    head.append_format("\r\nInstall date: %s\r\nInstall type: %s\r\nInstall location: %s\r\n"
                       "Product version: %s\r\nInstaller version: " PROGRAM_VERSION_SHOWN "\r\n\r\n",
                       date_time, reinstall ? "Reinstall" : "New", directory, product_version);
    return head;
}

bool finish_installation(const char* problems, const char* directory, uint32_t product_flags,
                         bool reinstall, bool report, const char* product_version)
{
    String log_path = join_path(directory, INSTALL_LOG_NAME);
    const bool had_problems = problems[0] != 0;
    bool view_log = false;
    bool logged = true;

    if (report) {
        if (had_problems) {
            print_text("Installation has been completed with partial success.   "
                       "The installation log is stored at:\r\n");
            print_text(log_path.c_str());
            if (!automatic_mode) {
                print_text("\r\n\r\nDo you wish to view the log? ");
                view_log = ask_yes_no();
            }
        } else {
            problems = "Success\r\n\r\n";
            print_line("Installation has been completed successfully.");
        }
    }

    if ((product_flags & FLAG_ALWAYS_LOG) || had_problems) {
        String record = log_record_head(product_name.c_str(), local_date_time_text().c_str(),
                                        reinstall, directory, product_version);
        record.append(problems);
        if (!append_to_file(log_path.c_str(), record.c_str())) {
            print_message("Unable to append to the installation log file:\r\n%s\r\n", log_path.c_str());
            view_log = false;
            logged = false;
        }
    }

    if (view_log)
        view_document(log_path.c_str());
    return logged;
}

void view_document(const char* path)
{
    if (!file_exists(path))
        return;
    if (!page_file(path))
        print_message("Unable to view document.  File:\r\n%s\r\n", path);
}

void view_text(const char* name, const String& text)
{
    // The first name in the temporary directory that no file holds: the plain
    // name, then "1-name", "2-name" and so on. None when the temporary directory
    // is not known or every name is taken; the plain name is then reported.
    String directory = temp_directory();
    bool free = !directory.is_empty();
    String path;
    String numbered;
    const char* tried = name;
    for (int number = 1;; number++) {
        path = join_path(directory.c_str(), tried);
        if (!free || !file_exists(path.c_str()))
            break;
        free = number <= TEMP_NAME_TRIES;
        numbered.format("%d-%s", number, name);
        tried = free ? numbered.c_str() : name;
    }
    if (!free || !write_file(path.c_str(), text.c_str())) {
        if (free)
            delete_file(path.c_str()); // a part written before the failure; the name was free
        print_message("Unable to create file '%s'\r\n", path.c_str());
        return;
    }
    view_document(path.c_str());
    delete_file(path.c_str());
}
