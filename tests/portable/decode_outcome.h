// Runs the decoder on a block and tells how it ended: decoded, refused as not
// compressed, or refused for a malformed token (whose message, as the setup
// program words it, is kept).
#pragma once

#include "archive/decompress.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct DecodeOutcome {
    bool result = false;
    std::vector<uint8_t> output; // the decoded bytes when result is true
    std::string fatal;           // the message of a malformed token, "" otherwise
};

inline std::string decode_message(const ReadFault& fault)
{
    char text[128] = "";
    if (fault.kind == FaultKind::bad_distance)
        std::snprintf(text, sizeof text, "Decompress error 1: %d %d %d", static_cast<int>(fault.a),
                      static_cast<int>(fault.b), static_cast<int>(fault.c));
    else if (fault.kind == FaultKind::past_the_end)
        std::snprintf(text, sizeof text, "Decompress error 2 b=%d max=%d", static_cast<int>(fault.a),
                      static_cast<int>(fault.b));
    else if (fault.kind == FaultKind::too_large)
        std::snprintf(text, sizeof text, "Out of memory");
    return text;
}

// The block is read from data[0..length); nothing beyond it may be touched.
inline DecodeOutcome decode_block(const uint8_t* data, int32_t length)
{
    DecodeOutcome outcome;
    Buffer out;
    BlockDecoding decoding = decompress_block(data, length, out);
    outcome.fatal = decode_message(decoding.fault);
    outcome.result = decoding.compressed && decoding.fault.ok();
    if (outcome.result)
        outcome.output.assign(out.data(), out.data() + out.size());
    return outcome;
}

inline DecodeOutcome decode_block(const std::vector<uint8_t>& block)
{
    // A copy of exactly the block's size: a read beyond it is a heap overflow that
    // the address sanitizer reports.
    std::vector<uint8_t> exact(block);
    exact.shrink_to_fit();
    static const uint8_t nothing = 0;
    return decode_block(exact.empty() ? &nothing : exact.data(), static_cast<int32_t>(exact.size()));
}
