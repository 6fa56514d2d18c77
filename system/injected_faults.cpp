/*
 * Holds one process-wide hook and asks it whether a system call is to fail.
 */
#include "system/injected_faults.h"

#include <windows.h>

namespace {

FaultHook fault_hook = nullptr;

} // namespace

void set_fault_hook(FaultHook hook)
{
    fault_hook = hook;
}

bool injected_failure(SystemCall call, const char* operation, const char* what)
{
    if (!fault_hook || !fault_hook(call, operation, what))
        return false;
    // Set after the hook has run, so that nothing the hook calls can overwrite the error code.
    SetLastError(ERROR_ACCESS_DENIED);
    return true;
}
