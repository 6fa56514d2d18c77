// The window of the program's own console.
#pragma once

using WindowHandle = void*;

// Finds the console window by giving the console a unique title for a moment;
// null when no window has that title (as under Wine). The old title is restored.
WindowHandle find_console_window();
