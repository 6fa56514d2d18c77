// 64-bit fields of the reader's small structs, which live on the stack of their
// callers. 32-bit Windows aligns a 64-bit integer in a struct to 8 bytes while
// keeping the stack only 4-byte aligned, so every function holding such a
// struct realigns its stack first; there, with no SSE in use, 4-byte alignment
// costs nothing and keeps that code out. Elsewhere they are ordinary integers.
#pragma once

#include <cstdint>

#if defined(__i386__) && defined(__GNUC__)
typedef int64_t int64_field __attribute__((aligned(4)));
#else
typedef int64_t int64_field;
#endif
