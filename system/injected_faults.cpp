#include "system/injected_faults.h"

FaultHook fault_hook = nullptr;
