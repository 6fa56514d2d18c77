#include "system/system_directories.h"

#include "system/module.h"
#include "system/path_text.h"

#include <windows.h>

String system_text(SystemTextCall call, const char* name, unsigned long first_size)
{
    String text;
    DWORD size = first_size;
    for (int attempt = 0; attempt < 4; ++attempt) {
        text.set_length(static_cast<int>(size)); // room for size characters and a terminator
        DWORD answer = call(name, size + 1, text.text());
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
    return system_text([](const char*, DWORD size, char* buffer) { return GetCurrentDirectoryA(size, buffer); },
                       nullptr, 99);
}

String windows_directory()
{
    return system_text(
        [](const char*, DWORD size, char* buffer) { return static_cast<DWORD>(GetWindowsDirectoryA(buffer, size)); },
        nullptr, MAX_PATH);
}

String temp_directory()
{
    return system_text([](const char*, DWORD size, char* buffer) { return GetTempPathA(size, buffer); }, nullptr,
                       MAX_PATH);
}

String environment_variable(const char* name)
{
    return system_text(
        [](const char* variable, DWORD size, char* buffer) { return GetEnvironmentVariableA(variable, buffer, size); },
        name, MAX_PATH);
}
