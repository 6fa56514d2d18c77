#include "system/process.h"

#include "core32/string.h"
#include "system/injected_faults.h"

#include <windows.h>

namespace {

// Starts the command line with no handles inherited and the program's
// environment; directory null or empty stands for the current one.
bool create_process(const char* command_line, DWORD flags, const char* directory, STARTUPINFOA& startup,
                    PROCESS_INFORMATION& child)
{
    if (command_line == nullptr || command_line[0] == 0 ||
        injected_failure(SystemCall::process, "start", command_line))
        return false;
    // CreateProcessA may write into the command line: it gets a copy.
    String line(command_line);
    startup.cb = sizeof startup;
    ZeroMemory(&child, sizeof child);
    return CreateProcessA(nullptr, line.text(), nullptr, nullptr, FALSE, flags, nullptr,
                          directory != nullptr && directory[0] != 0 ? directory : nullptr, &startup,
                          &child) != 0;
}

} // namespace

bool run_process(const char* command_line, int options, const char* directory)
{
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    PROCESS_INFORMATION child;
    if (!create_process(command_line, NORMAL_PRIORITY_CLASS, directory, startup, child))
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

bool start_idle_process(const char* command_line, const char* directory)
{
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_MINIMIZE;
    PROCESS_INFORMATION child;
    if (!create_process(command_line, CREATE_SUSPENDED | CREATE_NEW_CONSOLE | IDLE_PRIORITY_CLASS, directory,
                        startup, child))
        return false;
    SetThreadPriority(child.hThread, THREAD_PRIORITY_IDLE);
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    ResumeThread(child.hThread);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return true;
}
