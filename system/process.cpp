#include "system/process.h"

#include "core32/string.h"

#include <windows.h>

bool run_process(const char* command_line, int options, const char* directory)
{
    if (command_line == nullptr || command_line[0] == 0)
        return false;
    // CreateProcessA may write into the command line: it gets a copy.
    String line(command_line);
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child;
    ZeroMemory(&child, sizeof child);
    if (!CreateProcessA(nullptr, line.text(), nullptr, nullptr,
                        FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        directory != nullptr && directory[0] != 0 ? directory : nullptr, &startup, &child))
        return false;
    // The process, not its first thread: a child whose first thread ends while
    // others still work has not finished.
    if (options & RUN_WAIT)
        WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return true;
}

void sleep_milliseconds(unsigned milliseconds)
{
    Sleep(milliseconds);
}
