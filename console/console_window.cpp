#include "console/console_window.h"

#include "core32/string.h"

#include <windows.h>

WindowHandle find_console_window()
{
    char saved_title[512];
    if (GetConsoleTitleA(saved_title, 511) == 0)
        saved_title[0] = 0;
    String unique_title = format_string("%d/%d", static_cast<int>(GetTickCount()),
                                        static_cast<int>(GetCurrentProcessId()));
    SetConsoleTitleA(unique_title.c_str());
    Sleep(40);
    HWND window = FindWindowA(nullptr, unique_title.c_str());
    SetConsoleTitleA(saved_title);
    return window;
}

void repaint_console_window(WindowHandle window)
{
    if (window)
        UpdateWindow(static_cast<HWND>(window));
    Sleep(1);
}
