// The running program's own module, taken once at start.
#pragma once

using ModuleHandle = void*;

// The program's module, set by the entry at start; null until then, and the
// functions that need it then ask the system for the process's module.
extern ModuleHandle module_handle;

// The handle of the module that started the process.
ModuleHandle current_module_handle();
