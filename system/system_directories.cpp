#include "system/system_directories.h"

#include "system/module.h"
#include "system/path_text.h"

#include <windows.h>

namespace {

// The texts that the system gives in the manner of GetCurrentDirectoryA.
enum class SystemText { current_directory, windows_directory, temp_directory, environment_variable, full_path_name,
                        short_path_name };

// One such call, about name where it needs one: it answers with the text's
// length when the buffer (size bytes) was large enough, with the size it needs
// (terminator included) when it was not, and with 0 on failure.
DWORD ask_system(SystemText which, const char* name, DWORD size, char* buffer)
{
    // Calls of the same form share one call through the function chosen.
    switch (which) {
    case SystemText::current_directory:
    case SystemText::temp_directory:
        return (which == SystemText::current_directory ? GetCurrentDirectoryA : GetTempPathA)(size, buffer);
    case SystemText::windows_directory:
        return GetWindowsDirectoryA(buffer, size);
    case SystemText::environment_variable:
    case SystemText::short_path_name:
        return (which == SystemText::environment_variable ? GetEnvironmentVariableA : GetShortPathNameA)(name, buffer,
                                                                                                        size);
    case SystemText::full_path_name:
        return GetFullPathNameA(name, size, buffer, nullptr);
    }
    return 0;
}

// The text, asked again while it does not fit (it may have grown in between),
// first with room for first_size characters; empty when it cannot be had.
String system_text(SystemText which, const char* name, DWORD first_size)
{
    String text;
    DWORD size = first_size;
    for (int attempt = 0; attempt < 4; ++attempt) {
        text.set_length(static_cast<int>(size)); // room for size characters and a terminator
        DWORD answer = ask_system(which, name, size + 1, text.text());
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
    return system_text(SystemText::current_directory, nullptr, 99);
}

String windows_directory()
{
    return system_text(SystemText::windows_directory, nullptr, MAX_PATH);
}

String temp_directory()
{
    return system_text(SystemText::temp_directory, nullptr, MAX_PATH);
}

String environment_variable(const char* name)
{
    return system_text(SystemText::environment_variable, name, MAX_PATH);
}

String full_path_name(const char* path)
{
    return system_text(SystemText::full_path_name, path, MAX_PATH);
}

String short_path_name(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return String();
    return system_text(SystemText::short_path_name, path, MAX_PATH);
}
