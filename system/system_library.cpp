#include "system/system_library.h"

#include <windows.h>

#include <cstring>

void* find_system_function(const char* library, const char* function)
{
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    size_t name_length = std::strlen(library);
    if (length == 0 || length + 1 + name_length >= MAX_PATH)
        return nullptr;
    path[length] = '\\';
    std::memcpy(path + length + 1, library, name_length + 1);
    // What the library needs in turn is looked for in its own folder first.
    HMODULE module = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(module, function));
}
