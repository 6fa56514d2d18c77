// The tokens of a compressed block (archive/FORMAT.md), decoded from a window of
// input into a window of output. The caller owns both windows: the whole block
// and its whole output for a block in memory, or reused pieces of both for a data
// area that is decoded as it is read. Nothing outside [in, in_end) is read and
// nothing outside [out - history, out_end) is touched; bytes between the final
// out and out_end may be overwritten with scratch.
#pragma once

#include "archive/word_aligned.h"
#include <cstdint>

enum class TokenStop : uint8_t {
    need_input, // the next token does not lie wholly in the input (or the input is used up)
    need_space, // the next token's output does not fit before out_end
    bad_distance, // a back-reference reaches before the output's start or into its own bytes
};

struct TokenWindow {
    const uint8_t* in = nullptr;     // the next token
    const uint8_t* in_end = nullptr; // the end of the input at hand
    uint8_t* out = nullptr;          // the end of the output so far
    uint8_t* out_end = nullptr;      // the end of the space for output
    // How many bytes before out a back-reference may reach: all the output since
    // the block's start, or at least DISTANCE_MAX of it.
    int64_field history = 0;
    // Where in stands in the block: its stored bytes before in, the magic included.
    // It advances with in, so a caller that moves the input keeps it.
    int64_field in_position = 0;
    // need_input: the bytes from in to where the next token ends, as far as they
    // can be told from the bytes at hand (at least 1).
    int32_t token_size = 0;
    // bad_distance: the token's distance (d + 4) and its control byte negated (-c).
    int32_t distance = 0;
    int32_t negated_control = 0;
};

// Decodes tokens until one of the stops; in, out, history and in_position
// advance past every token decoded. On bad_distance, in stands on the refused token.
TokenStop decode_tokens(TokenWindow& window);
