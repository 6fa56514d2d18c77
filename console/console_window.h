// The window of the program's own console.
#pragma once

using WindowHandle = void*;

// The window of the console the program runs in, as the system names it; null
// when there is none (as under Wine). The console's title is left as it is.
WindowHandle find_console_window();

// Repaints the console window found at start, then pauses for a millisecond so
// that the screen shows what was printed before a long piece of work.
void repaint_console_window(WindowHandle window);
