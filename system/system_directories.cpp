#include "system/system_directories.h"

#include "system/module.h"
#include "system/path_text.h"

#include <windows.h>

namespace {

// Asks a system call of the GetCurrentDirectoryA kind for a text: it answers
// with the text's length when the buffer was large enough, with the size it
// needs (terminator included) when it was not, and with 0 on failure. Asks
// again while the text does not fit, as it may have grown in between.
template <typename Ask>
String system_text(Ask ask, DWORD first_size)
{
    String text;
    DWORD size = first_size;
    for (int attempt = 0; attempt < 4; ++attempt) {
        text.set_length(static_cast<int>(size)); // room for size characters and a terminator
        DWORD answer = ask(size + 1, text.text());
        if (answer == 0)
            break;
        if (answer <= size) {
            text.set_length(static_cast<int>(answer));
            return text;
        }
        size = answer;
    }
    text.clear();
    return text;
}

} // namespace

String module_file_name()
{
    HMODULE module = static_cast<HMODULE>(module_handle ? module_handle : current_module_handle());
    char name[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(module, name, MAX_PATH);
    String text;
    // A name that fills the buffer was cut (and may lack its terminator).
    if (length > 0 && length < MAX_PATH)
        text.assign(name, static_cast<int>(length));
    return text;
}

String module_directory()
{
    return parent_directory(module_file_name().c_str());
}

String current_directory()
{
    return system_text([](DWORD size, char* buffer) { return GetCurrentDirectoryA(size, buffer); },
                       99);
}

String windows_directory()
{
    return system_text([](DWORD size, char* buffer) { return GetWindowsDirectoryA(buffer, size); },
                       MAX_PATH);
}

String temp_directory()
{
    return system_text([](DWORD size, char* buffer) { return GetTempPathA(size, buffer); },
                       MAX_PATH);
}

String environment_variable(const char* name)
{
    return system_text([name](DWORD size, char* buffer) { return GetEnvironmentVariableA(name, buffer, size); },
                       MAX_PATH);
}
