// Linked into a test build of the setup program: makes one of its system calls
// fail as the test asks through the environment, before main runs.
//   QV_FAULT_AT=N            the N-th call (counted from 1) fails, once;
//   QV_FAULT_PERSISTENT=1    ... and so does every call after it;
//   QV_FAULT_LOG=PATH        each call is added to PATH as one line:
//                            "N kind operation what", "FAILED" at the end of a failed one.
// Without QV_FAULT_AT nothing fails; the calls are still counted and logged.
#include "system/injected_faults.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long call_count = 0;
long fail_at = 0;
bool persistent = false;
HANDLE log_file = INVALID_HANDLE_VALUE;

const char* kind_name(SystemCall call)
{
    switch (call) {
    case SystemCall::file:
        return "file";
    case SystemCall::directory:
        return "directory";
    case SystemCall::registry:
        return "registry";
    case SystemCall::process:
        return "process";
    }
    return "?";
}

bool fails(SystemCall call, const char* operation, const char* what)
{
    ++call_count;
    const bool failing = fail_at > 0 && (call_count == fail_at || (persistent && call_count > fail_at));
    if (log_file != INVALID_HANDLE_VALUE) {
        char line[1200];
        int length = std::snprintf(line, sizeof line, "%ld %s %s %.1000s%s\n", call_count, kind_name(call), operation,
                                   what ? what : "-", failing ? " FAILED" : "");
        if (length > static_cast<int>(sizeof line) - 1)
            length = sizeof line - 1;
        DWORD written = 0;
        // The seam's own writing goes straight to the system: it is not counted.
        WriteFile(log_file, line, static_cast<DWORD>(length), &written, nullptr);
    }
    return failing;
}

struct FaultPlan {
    FaultPlan()
    {
        if (const char* at = std::getenv("QV_FAULT_AT"))
            fail_at = std::strtol(at, nullptr, 10);
        if (const char* always = std::getenv("QV_FAULT_PERSISTENT"))
            persistent = std::strcmp(always, "1") == 0;
        if (const char* path = std::getenv("QV_FAULT_LOG"))
            log_file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        set_fault_hook(fails);
    }
};

FaultPlan plan;

} // namespace
