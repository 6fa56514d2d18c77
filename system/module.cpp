#include "system/module.h"

#include <windows.h>

ModuleHandle current_module_handle()
{
    return GetModuleHandleA(nullptr);
}
