#include "system/injected_faults.h"

FaultHook fault_hook = nullptr;

void set_fault_hook(FaultHook hook)
{
    fault_hook = hook;
}
