#include "core32/format.h"

#include "core32/fatal.h"
#include "core32/memory.h"

#include <cstdio>

namespace {

char* scratch = nullptr;

} // namespace

void allocate_format_scratch()
{
    scratch = static_cast<char*>(mem_alloc(FORMAT_SCRATCH_SIZE));
    if (!scratch)
        INTERNAL_ERROR();
    scratch[0] = 0;
}

bool format_scratch_allocated()
{
    return scratch != nullptr;
}

int format_bounded(char* area, int size, const char* format, va_list arguments)
{
#ifdef _WIN32
    // The system C runtime's formatter (not the compiler library's larger copy of
    // it); it reports a result that does not fit with -1 and may leave it unterminated.
    int length = _vsnprintf(area, size, format, arguments);
#else
    int length = vsnprintf(area, size, format, arguments);
#endif
    if (length < 0 || length >= size) {
        area[size - 1] = 0;
        return -1;
    }
    return length;
}

int format_into_scratch(const char* format, va_list arguments)
{
    CHECK(scratch != nullptr);
    int length = format_bounded(scratch, FORMAT_SCRATCH_SIZE, format, arguments);
    if (length < 0)
        scratch[0] = 0;
    return length;
}

const char* format_scratch_text()
{
    return scratch;
}

namespace {

// The library's start-up object. It is created before every other global object
// of the program (lowest init priority), so the formatting area exists for the
// whole life of the program's globals. It is never destroyed: its end would only
// free the area, which the end of the process does anyway, and registering it
// would cost code. It lives beside the area so that every program that formats
// links it.
struct LibraryStartup {
    LibraryStartup() { allocate_format_scratch(); }
};

__attribute__((init_priority(101))) LibraryStartup library_startup;

} // namespace
