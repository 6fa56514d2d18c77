/*
 * Goes through stdio and flushes every call, so no text lingers.
 */
#include "core32/standard_output.h"

#include <cstdio>

void write_standard_output(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}
