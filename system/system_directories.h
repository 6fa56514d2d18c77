// The directories the system names: the program's own file, the current, the
// Windows and the temporary directory; and the environment's variables. Each
// is an empty text when the system cannot give it.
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

// A system call of the GetCurrentDirectoryA kind, about name where it needs one:
// it answers with the text's length when the buffer (size bytes) was large
// enough, with the size it needs (terminator included) when it was not, and
// with 0 on failure.
using SystemTextCall = unsigned long (*)(const char* name, unsigned long size, char* buffer);
// The call's text, asked again while it does not fit (it may have grown in
// between), first with room for first_size characters; empty when it fails.
String system_text(SystemTextCall call, const char* name, unsigned long first_size);
