// The setup program is built for size. The few loops where it spends its time
// when it unpacks (decoding, descrambling, summing) are compiled for speed:
// mark such a function HOT_CODE. (It also takes back the size build's
// -fno-inline-functions-called-once, -fno-partial-inlining,
// -fno-expensive-optimizations and -fno-jump-tables, cmake/CompilerOptions.cmake.)
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define HOT_CODE \
    __attribute__((optimize("O2", "inline-functions-called-once", "partial-inlining", "expensive-optimizations", \
                            "jump-tables")))
#else
#define HOT_CODE
#endif
