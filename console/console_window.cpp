#include "console/console_window.h"

#include <windows.h>

WindowHandle find_console_window()
{
    // The system names the console's window: no title needs to be changed and
    // waited for (40 ms of every run).
    return GetConsoleWindow();
}

void repaint_console_window(WindowHandle window)
{
    if (window)
        UpdateWindow(static_cast<HWND>(window));
    Sleep(1);
}
