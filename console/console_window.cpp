#include "console/console_window.h"

#include "system/system_library.h"

#include <windows.h>

WindowHandle find_console_window()
{
    // The system names the console's window: no title needs to be changed and
    // waited for (40 ms of every run).
    return GetConsoleWindow();
}

void repaint_console_window(WindowHandle window)
{
    // Without a window (no console, or output elsewhere) the window system is
    // not even loaded.
    if (window) {
        if (auto* update_window = system_function<decltype(UpdateWindow)>("user32.dll", "UpdateWindow"))
            update_window(static_cast<HWND>(window));
    }
    Sleep(1);
}
