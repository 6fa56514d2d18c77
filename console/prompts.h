// The two questions the program asks at the console: a Y/N answer and one line
// of text edited in place. Neither looks at the automatic mode; callers skip
// the question there and take their default.
#pragma once

#include "core32/string.h"

// The line editor's width: the working text holds at most this many characters.
constexpr int EDIT_LINE_WIDTH = 79;

// false (at start): typed characters are inserted; true: they overwrite. The
// Insert key toggles it, and the setting carries over to the next edit_line call.
// (Kept as the overwriting case so that it starts as 0: the program stores no
// initialised data, and saves the 512 bytes that a section of it would take.)
extern bool edit_overwrite_mode;

// Discards keys typed ahead, then waits for Y or N (either case) and prints
// "Yes" or "No" with a line break. Every other key code is ignored without echo.
// With no console to read keys from, the answer is No.
bool ask_yes_no();

// Edits the first 79 characters of text in place, redrawing the line after every
// key. Enter: text becomes the edited line (possibly empty), true. Escape: text
// stays as it was, false; so does running out of console input. Never prints a
// line break.
bool edit_line(String& text);
