#include "core32/output.h"

#include "core32/fatal.h"
#include "core32/format.h"
#include "core32/standard_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void print_text(const char* text)
{
    write_standard_output(text, static_cast<int>(std::strlen(text)));
}

void print_line(const char* text)
{
    print_line_part(text, static_cast<int>(std::strlen(text)));
}

void print_line_part(const char* text, int length)
{
    write_standard_output(text, length);
    write_standard_output("\n", 1);
}

void print_format(const char* format, ...)
{
    CHECK(format != nullptr);
    va_list arguments;
    va_start(arguments, format);
    int length = format_into_scratch(format, arguments);
    va_end(arguments);
    // A negative length means there is no result to print.
    if (length < 0)
        INTERNAL_ERROR();
    // Written up to its first 0 byte, as every text: a %c of 0 ends it there.
    print_text(format_scratch_text());
}
