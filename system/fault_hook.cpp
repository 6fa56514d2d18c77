#include "system/injected_faults.h"

#include <windows.h>

namespace {

FaultHook hook_set = nullptr;

// The hook set, and the last error that a refused call leaves.
bool ask_hook_set(SystemCall call, const char* operation, const char* what)
{
    if (!hook_set(call, operation, what))
        return false;
    SetLastError(ERROR_ACCESS_DENIED);
    return true;
}

} // namespace

void set_fault_hook(FaultHook hook)
{
    hook_set = hook;
    fault_hook = hook ? ask_hook_set : nullptr;
}
