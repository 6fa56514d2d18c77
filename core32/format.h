// The one formatting area of the program. Every printf-style format is expanded
// here and copied out at once, so a formatted result stays below 32768 characters.
#pragma once

#include <cstdarg>

constexpr int FORMAT_SCRATCH_SIZE = 32768;

// Expands the format into the formatting area. Returns the length of the result,
// or -1 when it would have 32768 characters or more (the area then holds no result).
int format_into_scratch(const char* format, va_list arguments);

// Expands the format into the given area of size bytes, bounded to it; the
// result is cut when it does not fit. Returns the length, or -1 when cut.
// Formats with the C runtime's own printf family.
int format_bounded(char* area, int size, const char* format, va_list arguments);

// The formatting area; valid from library start-up to the end of the program.
const char* format_scratch_text();

// Library start-up (the start-up object beside the area).
void allocate_format_scratch();
bool format_scratch_allocated();
