#include "system/injected_faults.h"

#include <windows.h>

FaultHook fault_hook = nullptr;

void set_fault_hook(FaultHook hook)
{
    fault_hook = hook;
}

bool hook_says_fail(SystemCall call, const char* operation, const char* what)
{
    if (!fault_hook(call, operation, what))
        return false;
    SetLastError(ERROR_ACCESS_DENIED);
    return true;
}
