// Functions of the libraries that only some runs need (the window system, the
// fonts, COM), looked up at their first use instead of imported. Every library
// a program imports is loaded and initialised at each start and torn down at its
// end, used or not: under Wine, importing user32, gdi32 and ole32 doubles the
// processor time of starting and ending a program.
#pragma once

// The address of the function in the library of that name in the system folder,
// or null when either cannot be found. The library is loaded by its full path:
// a library of the same name beside the installer (a download folder) is never
// the one loaded. Cheap enough to call each time: a loaded library is found again.
void* find_system_function(const char* library, const char* function);

// The same, typed by the function's declaration:
//   auto* update = system_function<decltype(UpdateWindow)>("user32.dll", "UpdateWindow");
template <typename Declaration>
Declaration* system_function(const char* library, const char* function)
{
    return reinterpret_cast<Declaration*>(find_system_function(library, function));
}
