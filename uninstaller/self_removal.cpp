#include "uninstaller/self_removal.h"

#include "core32/string.h"
#include "system/path_text.h"
#include "system/process.h"
#include "system/system_directories.h"
#include "system/whole_files.h"

namespace {

constexpr char SELF_REMOVAL_BATCH[] = "c:\\delunins.bat";

// The interpreter that COMSPEC names (quoted when it holds a blank), or
// command.com when it names none: command.com exists on no 64-bit Windows.
String command_interpreter()
{
    String interpreter = environment_variable("COMSPEC");
    if (interpreter.is_empty())
        return String("command.com");
    if (interpreter.contains_char(' '))
        interpreter.enclose('"');
    return interpreter;
}

} // namespace

bool start_self_removal()
{
    String program = module_file_name();
    if (program.is_empty())
        return false;
    String text;
    text.format(":Repeat\r\ndel \"%s\"\r\nif exist \"%s\" goto Repeat\r\n", program.c_str(), program.c_str());
    text.append_format("rd \"%s\"\r\n", parent_directory(program.c_str()).c_str());
    text.append_format("del \"%s\"", SELF_REMOVAL_BATCH);
    if (!write_file(SELF_REMOVAL_BATCH, text.c_str()))
        return false;
    String command = command_interpreter() + " /c " + SELF_REMOVAL_BATCH;
    return start_idle_process(command.c_str(), "\\");
}
