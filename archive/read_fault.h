// What the archive reader found wrong, with the numbers its message needs. The
// reader only reports; the setup program and the builder each put a fault into
// their own words (installer/archive_faults.cpp, tools/archive_inspect.cpp).
#pragma once

#include "archive/word_aligned.h"
#include <cstdint>

enum class FaultKind : uint8_t {
    none,
    corrupt,       // a = the corrupt-archive code (archive/corrupt_archive.h)
    bad_distance,  // a back-reference out of reach: a = output so far, b = distance, c = -control (1 to 127)
    past_the_end,  // a token runs past the block's end: a = where it would end, b = the block's length
    too_large,     // a block in memory would decode to more than a Buffer holds
    no_archive,    // the trailer is 0: a bare program
    piece_missing, // a = the continuation piece's number; it could not be opened
    piece_empty,   // a = the continuation piece's number
};

struct ReadFault {
    FaultKind kind = FaultKind::none;
    int32_t c = 0; // beside the kind: no padding after it on any target
    int64_field a = 0;
    int64_field b = 0;

    bool ok() const { return kind == FaultKind::none; }
    explicit operator bool() const { return kind != FaultKind::none; }

    // Called, not inlined: a fault filled in place costs more bytes than the call
    // at each of the reader's many refusals of a damaged archive.
    // The same for a fault with at most one small number (a piece's): a bare
    // program, a piece missing or empty, a block too large.
    __attribute__((noinline)) static ReadFault numbered(FaultKind kind, int32_t a = 0) { return {kind, 0, a, 0}; }
    __attribute__((noinline)) static ReadFault corrupt(int code) { return numbered(FaultKind::corrupt, code); }
    static ReadFault of(FaultKind kind, int64_t a = 0, int64_t b = 0, int32_t c = 0) { return {kind, c, a, b}; }
    // The corrupt-archive code, 0 for any other fault.
    int code() const { return kind == FaultKind::corrupt ? static_cast<int>(a) : 0; }
};
