#include "core32/standard_output.h"

#include <cstdio>

void write_standard_output(const char* text, int length)
{
    std::fwrite(text, 1, static_cast<size_t>(length), stdout);
    std::fflush(stdout);
}
