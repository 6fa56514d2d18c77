#include "archive/token_decoder.h"

#include "archive/compressed_block.h"

#include <cstring>

namespace {

inline int32_t u16_at(const uint8_t* bytes)
{
    return bytes[0] | bytes[1] << 8;
}

} // namespace

TokenStop decode_tokens(TokenWindow& w)
{
    const uint8_t* in = w.in;
    const uint8_t* const in_end = w.in_end;
    uint8_t* out = w.out;
    uint8_t* const out_end = w.out_end;
    uint8_t* const out_start = out;
    TokenStop stop;
    for (;;) {
        if (in == in_end) {
            w.token_size = 1;
            stop = TokenStop::need_input;
            break;
        }
        int c = static_cast<int8_t>(in[0]);
        int64_t available = in_end - in;
        if (c > 0) {
            if (available < 1 + c) {
                w.token_size = 1 + c;
                stop = TokenStop::need_input;
                break;
            }
            if (out_end - out < c) {
                stop = TokenStop::need_space;
                break;
            }
            std::memcpy(out, in + 1, static_cast<size_t>(c));
            out += c;
            in += 1 + c;
        } else if (c == LONG_LITERAL_CONTROL) {
            if (available < 3) {
                w.token_size = 3;
                stop = TokenStop::need_input;
                break;
            }
            int32_t n = u16_at(in + 1);
            if (available < 3 + n) {
                w.token_size = 3 + n;
                stop = TokenStop::need_input;
                break;
            }
            if (out_end - out < n) {
                stop = TokenStop::need_space;
                break;
            }
            std::memcpy(out, in + 3, static_cast<size_t>(n));
            out += n;
            in += 3 + n;
        } else {
            if (available < 3) {
                w.token_size = 3;
                stop = TokenStop::need_input;
                break;
            }
            if (c == FILL_CONTROL) {
                int32_t n = in[2] + FILL_MIN;
                if (out_end - out < n) {
                    stop = TokenStop::need_space;
                    break;
                }
                std::memset(out, in[1], static_cast<size_t>(n));
                out += n;
            } else {
                // A copy of count bytes from distance back; the source lies wholly
                // in the output before it, so the copy never overlaps itself.
                int32_t distance = u16_at(in + 1) + DISTANCE_MIN;
                int32_t count = -c + 4;
                if (distance > w.history + (out - out_start) || distance < count) {
                    w.distance = distance;
                    w.negated_control = -c;
                    stop = TokenStop::bad_distance;
                    break;
                }
                if (out_end - out < count) {
                    stop = TokenStop::need_space;
                    break;
                }
                std::memcpy(out, out - distance, static_cast<size_t>(count));
                out += count;
            }
            in += 3;
        }
    }
    w.history += out - out_start;
    w.in = in;
    w.out = out;
    return stop;
}
