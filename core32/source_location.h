// Source file names as the internal-error frame shows them: the bare name, no directory.
#pragma once

constexpr const char* source_file_name(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}
