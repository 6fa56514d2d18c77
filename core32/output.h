// Console output. Every print is flushed at once, so a prompt is visible before
// the program waits for a key. Texts that carry data are never used as formats.
#pragma once

// Writes the text unchanged.
void print_text(const char* text);
// Writes the text followed by one line break.
void print_line(const char* text);
// Writes the first length characters of text followed by one line break.
void print_line_part(const char* text, int length);
// Formats into the formatting area and writes the result unchanged.
void print_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
