// Source file names as the internal-error frame shows them: the bare name, no directory.
#pragma once

// The compiler's own bare name where it has one: then no build directory ends
// up in the program (source_file_name below is not always worked out while compiling).
#if defined(__FILE_NAME__)
#define SOURCE_FILE_NAME __FILE_NAME__
#else
#define SOURCE_FILE_NAME source_file_name(__FILE__)
#endif

constexpr const char* source_file_name(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}
