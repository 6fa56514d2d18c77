#include "product/batch.h"

#include "core32/output.h"
#include "product/batch_text.h"
#include "product/installed_files.h"
#include "product/program_state.h"
#include "system/console_code_page.h"
#include "system/directories.h"
#include "system/path_text.h"
#include "system/process.h"
#include "system/whole_files.h"

bool run_batch(const char* directory, const char* argument, const String& script)
{
    if (script.is_empty())
        return true;
    String text = batch_file_text(script, automatic_mode);
    // The interpreter reads the file in the console's code page: the script is
    // written in it when every character has a place there, and in UTF-8 for a
    // console switched to UTF-8 while the batch runs otherwise.
    bool utf8 = !to_console_code_page(text);
    String batch_path = join_path(directory, BATCH_FILE_NAME);
    if (!write_file(batch_path.c_str(), text.c_str()))
        return false;
    String command = batch_command_line(batch_path.c_str(), directory, argument);
    bool started = false;
    if (utf8) {
        Utf8Console console;
        started = run_process(command.c_str(), RUN_WAIT, directory);
    } else {
        started = run_process(command.c_str(), RUN_WAIT, directory);
    }
    // A batch file that stays (someone holds it) would be run again by
    // nobody and be left behind: the run did not end cleanly.
    bool deleted = delete_file_if_present(batch_path.c_str());
    print_line("");
    return started && deleted;
}
