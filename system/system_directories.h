// The directories the system names: the program's own file, the current, the
// Windows and the temporary directory; the environment's variables; and the
// full and the short form of a path. Each is an empty text when the system
// cannot give it.
#pragma once

#include "core32/string.h"

// The full name of the program's file (of module_handle, or of the process's
// module while that is not set).
String module_file_name();
// The directory that holds the program's file, without a trailing backslash.
String module_directory();
// The process's current directory, however long.
String current_directory();
String windows_directory();
// The system's temporary directory; it ends in a backslash.
String temp_directory();

// The value of the environment variable name; empty when it is not set.
String environment_variable(const char* name);

// The path as the system resolves it: absolute, "." and ".." taken out,
// slashes turned into backslashes. Empty when it cannot be had.
String full_path_name(const char* path);

// The path of an existing file or folder in its short (8.3) form, which holds
// ASCII characters only; empty when the system has none for it.
String short_path_name(const char* path);
