// Runs the decoder on a block and tells how it ended: decoded, refused as not
// compressed, or ended by a fatal error (whose message is kept). Natively the fatal
// handler throws. The Windows build has no exceptions and its product code carries
// no unwind tables, so there the handler jumps back with __builtin_longjmp, which
// needs neither; what the interrupted decoder had allocated is then leaked.
#pragma once

#include "archive/decompress.h"
#include "core32/fatal.h"
#include "tests/common/throwing_fatal.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct DecodeOutcome {
    bool result = false;
    std::vector<uint8_t> output; // the decoded bytes when result is true
    std::string fatal;           // the fatal message, "" when the decoder returned
};

#ifdef _WIN32
namespace decode_outcome_detail {

inline void* jump_target[5];
inline char message[1024];

inline void jump_back(const char* text)
{
    std::snprintf(message, sizeof message, "%s", text);
    __builtin_longjmp(jump_target, 1);
}

// True when the decoder returned (result set), false when it ended in a fatal error.
__attribute__((noinline)) inline bool decode_or_jump(const uint8_t* data, int32_t length, Buffer* out,
                                                     bool* result)
{
    if (__builtin_setjmp(jump_target) != 0) {
        set_fatal_error_handler(nullptr);
        return false;
    }
    set_fatal_error_handler(&jump_back);
    *result = decompress_block(data, length, *out);
    set_fatal_error_handler(nullptr);
    return true;
}

} // namespace decode_outcome_detail
#endif

// The block is read from data[0..length); nothing beyond it may be touched.
inline DecodeOutcome decode_block(const uint8_t* data, int32_t length)
{
    DecodeOutcome outcome;
    Buffer out;
#ifdef _WIN32
    if (!decode_outcome_detail::decode_or_jump(data, length, &out, &outcome.result))
        outcome.fatal = decode_outcome_detail::message;
#else
    outcome.fatal = fatal_message_of([&] { outcome.result = decompress_block(data, length, out); });
#endif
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
