/*
 * Defines the shared module handle and looks up the process's executable module.
 */
#include "system/module.h"

#include <windows.h>

ModuleHandle module_handle = nullptr;

ModuleHandle current_module_handle()
{
    return GetModuleHandleA(nullptr);
}
