#include "uninstaller/self_removal.h"

#include "core32/string.h"
#include "product/batch_text.h"
#include "system/directories.h"
#include "system/process.h"
#include "system/system_directories.h"
#include "system/whole_files.h"

namespace {

// The interpreter that COMSPEC names (quoted when it holds a blank), or
// command.com when it names none: command.com exists on no 64-bit Windows.
String command_interpreter()
{
    String interpreter = environment_variable("COMSPEC");
    if (interpreter.is_empty())
        interpreter = "command.com";
    else if (interpreter.contains_char(' '))
        interpreter.enclose('"');
    return interpreter;
}

// true when every character of text is ASCII.
bool is_ascii(const char* text)
{
    for (; *text != 0; ++text) {
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

bool start_self_removal(int folders_above)
{
    String program = module_file_name();
    if (program.is_empty())
        return false;
    // The command interpreter reads a batch file in the console's code page,
    // not in the program's: a path in another language is named by its short
    // form, which is plain ASCII.
    if (!is_ascii(program.c_str())) {
        String short_program = short_path_name(program.c_str());
        if (!short_program.is_empty())
            program = short_program;
    }
    if (!write_file(SELF_REMOVAL_BATCH, self_removal_batch_text(program.c_str(), folders_above).c_str()))
        return false;
    String command = command_interpreter();
    command.append_format(" /c %s", SELF_REMOVAL_BATCH);
    // The root of the current drive: the batch removes the program's folder,
    // which must not be its working directory.
    if (start_idle_process(command.c_str(), "\\"))
        return true;
    delete_file(SELF_REMOVAL_BATCH);
    return false;
}
