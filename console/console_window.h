// The window of the program's own console.
#pragma once

using WindowHandle = void*;

// Finds the console window by giving the console a unique title for a moment;
// null when no window has that title (as under Wine). The old title is restored.
WindowHandle find_console_window();

// Repaints the console window found at start, then pauses for a millisecond so
// that the screen shows what was printed before a long piece of work.
void repaint_console_window(WindowHandle window);
