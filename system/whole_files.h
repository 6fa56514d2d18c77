// Whole files read into and written from a String, byte for byte: no line-end
// translation either way. Nothing here prints; failures are results. A null
// path is a missing one.
#pragma once

#include "core32/string.h"

// The size in bytes; -1 when the file cannot be opened.
int file_size(const char* path);

// Replaces out with the file's bytes (empty for an empty file). false, out
// empty, when the file cannot be opened; a short read keeps what was read.
// A file beyond STRING_MAX_LENGTH bytes is an internal error.
bool read_file(const char* path, String& out);

// Creates or replaces the file with text's characters up to its terminator (a
// null text leaves an empty file). false when the file cannot be created or
// the bytes do not all reach it.
bool write_file(const char* path, const char* text);

// As write_file, adding at the end of the file; a missing file is created.
bool append_to_file(const char* path, const char* text);
