// The program's standard output, for the foundation's print functions.
// Implemented per platform in console/.
#pragma once

// Writes length characters of text unchanged and flushes them; the text needs
// no terminator. On Windows a console shows the
// characters of the program's code page (UTF-8) whatever the console's own
// code page; a pipe or a file receives the bytes as they are.
void write_standard_output(const char* text, int length);
