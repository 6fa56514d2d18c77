// The running program's own module, taken once at start.
#pragma once

using ModuleHandle = void*;

// The handle of the module that started the process.
ModuleHandle current_module_handle();
