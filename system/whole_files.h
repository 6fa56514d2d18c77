// Whole files read into and written from a String, byte for byte: no line-end
// translation either way. Nothing here prints; failures are results. A null
// path is a missing one. Reading and writing go through File (and its fault
// seam); file_exists and file_size are queries, which the seam is not asked for.
#pragma once

#include "core32/string.h"

#include <cstddef>

// The file can be opened for reading.
bool file_exists(const char* path);

// The size in bytes; -1 when the file cannot be opened.
int file_size(const char* path);

// Replaces out with the file's bytes (empty for an empty file). false, out
// empty, when the file cannot be opened; a short read keeps what was read.
// A file beyond STRING_MAX_LENGTH bytes is an internal error.
bool read_file(const char* path, String& out);

// While write_file writes path, the bytes go to path followed by this suffix.
inline constexpr char WRITING_SUFFIX[] = ".writing";

// Creates or replaces the file with text's characters up to its terminator (a
// null text leaves an empty file). The text is written to a file beside it
// first, which then takes its place: false, the file as it was, when that
// cannot be created or the bytes cannot all be written. When a file stands at
// path already, the new one is on the disk before it replaces it.
bool write_file(const char* path, const char* text);
// As write_file, with length bytes (zero bytes included).
bool write_file_bytes(const char* path, const void* bytes, size_t length);

// Adds text at the end of the file; a missing file is created. false when
// the bytes do not all reach the disk: the file is then cut back to what it held.
bool append_to_file(const char* path, const char* text);
