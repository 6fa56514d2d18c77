#include "archive/token_decoder.h"

#include "archive/compressed_block.h"
#include "archive/little_endian.h"
#include "core32/hot_code.h"

#include <cstddef>
#include <cstring>

// Two loops decode the tokens. The careful loop takes one token at a time and
// checks everything the format asks (archive/FORMAT.md, section 8); it alone
// decides every stop. The fast loop runs while the windows have slack: as long as
// the input holds IN_SLACK bytes more and the output OUT_SLACK bytes more, any
// token but a long literal lies wholly in the input and fits in the output, so
// only its distance is checked, and copies move whole 32-byte chunks (rounded-up
// lengths: the bytes written past a token's end are overwritten by the tokens
// after it, and all of them lie before out_end). Near the ends of the windows, or
// on a token it does not take, the fast loop hands over to the careful loop.
//
// The fast loop takes tokens in units: a short literal and the copy that almost
// always follows it, or a copy alone. A unit's literal part is computed without a
// branch on the token's kind (a copy gives a literal part of nothing), because
// which of the two follows a copy cannot be predicted: a mispredicted branch costs
// more than the arithmetic.

#if defined(__GNUC__)
#define QV_RARELY(condition) __builtin_expect(static_cast<bool>(condition), 0)
#else
#define QV_RARELY(condition) (condition)
#endif

namespace {

// Moves 32 bytes from src to dest. A back-reference's distance may be shorter
// than 32: the bytes it copies all lie before dest, which no store here reaches,
// and the bytes past its length (which pick up whatever lay at dest) are
// overwritten by the tokens after it.
#if defined(__SSE2__)
// Two 16-byte moves, both loaded before either is stored: a load that overlapped
// the store just made would wait for it.
constexpr size_t WORD = 16;

inline void copy_32(uint8_t* dest, const uint8_t* src)
{
    uint8_t low[16];
    uint8_t high[16];
    std::memcpy(low, src, 16);
    std::memcpy(high, src + 16, 16);
    std::memcpy(dest, low, 16);
    std::memcpy(dest + 16, high, 16);
}
#else
// Without SSE2 (the i686 setup program is built for the Pentium Pro), a word of
// the size of a pointer at a time: a 16-byte memcpy would become rep movs there.
constexpr size_t WORD = sizeof(size_t);

inline void copy_32(uint8_t* dest, const uint8_t* src)
{
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
    for (size_t i = 0; i < 32; i += WORD) {
        uint8_t word[WORD];
        std::memcpy(word, src + i, WORD);
        std::memcpy(dest + i, word, WORD);
    }
}
#endif

// The most input a unit takes: a short literal of 127 and the copy token after it.
// It also reads no farther: the literal's bytes are read rounded up to 32 (128).
constexpr ptrdiff_t UNIT_IN = 1 + SHORT_LITERAL_MAX + 3;
constexpr ptrdiff_t IN_SLACK = UNIT_IN;
static_assert(1 + 128 <= IN_SLACK, "a unit reads within the input slack");
// The most output a unit produces: a fill (261), or a literal and a copy (258).
constexpr ptrdiff_t UNIT_OUT = FILL_MAX > SHORT_LITERAL_MAX + MATCH_MAX ? FILL_MAX : SHORT_LITERAL_MAX + MATCH_MAX;
// The farthest a unit writes: a literal of 127 written as 128, then from there a
// copy of 131 written as 160 (287); a fill of 261 written as 272 at most.
constexpr ptrdiff_t OUT_SLACK = SHORT_LITERAL_MAX + 160;
static_assert(128 <= OUT_SLACK && 272 <= OUT_SLACK, "a unit writes within the output slack");

struct Cursor {
    const uint8_t* in;
    uint8_t* out;
};

// Decodes up to units units (at least one) from cursor, which has room for all of
// them: in <= in_end - IN_SLACK and out <= out_end - OUT_SLACK before the first,
// and units - 1 more times UNIT_IN and UNIT_OUT. lowest is the first byte a
// back-reference may reach. Returns false on a token it leaves to the careful
// loop (cursor then stands on it); a long literal ends the run early.
HOT_CODE bool fast_units(Cursor& cursor, ptrdiff_t units, const uint8_t* in_end, uint8_t* out_end,
                         const uint8_t* lowest)
{
    const uint8_t* in = cursor.in;
    uint8_t* out = cursor.out;
    bool taken = true;
    do {
        size_t control = in[0];
        if (QV_RARELY((control & 0x7F) == 0)) {
            if (control == 0x80) {
                // A fill: 261 bytes at most, written a word at a time.
                const int32_t count = in[2] + FILL_MIN;
                uint8_t pattern[WORD];
                std::memset(pattern, in[1], WORD);
                for (int32_t i = 0; i < count; i += static_cast<int32_t>(WORD))
                    std::memcpy(out + i, pattern, WORD);
                out += count;
                in += 3;
                continue;
            }
            // A long literal may be longer than the slack: checked in full, and the
            // room is counted again afterwards.
            const int32_t count = static_cast<int32_t>(u16_at(in + 1));
            if (in_end - in < 3 + count || out_end - out < count) {
                taken = false;
                break;
            }
            std::memcpy(out, in + 3, static_cast<size_t>(count));
            out += count;
            in += 3 + count;
            break;
        }

        // The literal part: c bytes for a short literal (c = 1..127), none for a
        // copy (c = -127..-1). literal_or_minus is c, or -1 for a copy. (>> of a
        // negative value is arithmetic on every compiler we build with.)
        const intptr_t c = static_cast<int8_t>(control);
        const intptr_t copy_mask = c >> 7;
        const intptr_t literal_or_minus = c | copy_mask;
        const size_t literal_count = static_cast<size_t>(literal_or_minus - copy_mask);
        copy_32(out, in + 1);
        if (QV_RARELY(literal_count > 32)) {
            for (size_t i = 32; i < literal_count; i += 32)
                copy_32(out + i, in + 1 + i);
        }
        out += literal_count;

        // The copy part: the token after a literal, or the unit's own token.
        const uint8_t* const token = in + literal_or_minus + 1;
        control = token[0];
        if (QV_RARELY(control <= 0x80)) {
            // Another literal, a fill or a long literal: a unit of its own.
            in = token;
            continue;
        }
        const size_t distance = static_cast<size_t>(u16_at(token + 1)) + DISTANCE_MIN;
        const size_t count = 4 + 256 - control;
        // The reach is checked also far from the start of the output, where every
        // distance reaches: one loop for both costs no measurable time, and the
        // program carries it once.
        if (distance > static_cast<size_t>(out - lowest) || distance < count) {
            in = token;
            taken = false;
            break;
        }
        in += literal_or_minus + 4;
        const uint8_t* const source = out - distance;
        copy_32(out, source);
        if (count > 32) {
            for (size_t i = 32; i < count; i += 32)
                copy_32(out + i, source + i);
        }
        out += count;
    } while (--units != 0);
    cursor.in = in;
    cursor.out = out;
    return taken;
}

// Decodes as much as the slack of both windows allows.
HOT_CODE void fast_tokens(Cursor& cursor, const uint8_t* in_end, uint8_t* out_end, const uint8_t* lowest)
{
    for (;;) {
        const ptrdiff_t in_room = in_end - cursor.in - IN_SLACK;
        const ptrdiff_t out_room = out_end - cursor.out - OUT_SLACK;
        if (in_room < 0 || out_room < 0)
            return;
        ptrdiff_t units = in_room / UNIT_IN < out_room / UNIT_OUT ? in_room / UNIT_IN : out_room / UNIT_OUT;
        ++units;
        if (!fast_units(cursor, units, in_end, out_end, lowest))
            return;
    }
}

} // namespace

TokenStop decode_tokens(TokenWindow& w)
{
    const uint8_t* const in_end = w.in_end;
    uint8_t* const out_end = w.out_end;
    uint8_t* const out_start = w.out;
    // The first byte a back-reference may reach. A distance is at most
    // DISTANCE_MAX, so a longer history makes no difference.
    const uint8_t* const lowest = out_start - (w.history < DISTANCE_MAX ? w.history : DISTANCE_MAX);

    Cursor cursor{w.in, w.out};
    fast_tokens(cursor, in_end, out_end, lowest);

    const uint8_t* in = cursor.in;
    uint8_t* out = cursor.out;
    TokenStop stop;
    for (;;) {
        // The token's size is told by its first bytes: the control byte, and for a
        // long literal its count. A token that does not lie wholly in the input
        // stops with the size known so far.
        const int32_t available = static_cast<int32_t>(in_end - in);
        const int c = available > 0 ? static_cast<int8_t>(in[0]) : 0;
        int32_t size = available == 0 ? 1 : c > 0 ? 1 + c : 3;
        int32_t count = c;     // the bytes the token produces
        int32_t distance = 0;  // a copy's; 0 for every other token
        if (available >= size) {
            if (c == LONG_LITERAL_CONTROL) {
                count = static_cast<int32_t>(u16_at(in + 1));
                size = 3 + count;
            } else if (c == FILL_CONTROL) {
                count = in[2] + FILL_MIN;
            } else if (c < 0) {
                distance = static_cast<int32_t>(u16_at(in + 1)) + DISTANCE_MIN;
                count = -c + 4;
            }
        }
        if (available < size) {
            w.token_size = size;
            stop = TokenStop::need_input;
            break;
        }
        // A copy's source lies wholly in the output before it, so the copy never
        // overlaps itself.
        if (distance != 0 && (distance > out - lowest || distance < count)) {
            w.distance = distance;
            w.negated_control = -c;
            stop = TokenStop::bad_distance;
            break;
        }
        if (out_end - out < count) {
            stop = TokenStop::need_space;
            break;
        }
        if (c == FILL_CONTROL)
            std::memset(out, in[1], static_cast<size_t>(count));
        else // a literal's bytes end the token
            std::memcpy(out, distance != 0 ? out - distance : in + size - count, static_cast<size_t>(count));
        out += count;
        in += size;
    }
    w.history += out - out_start;
    w.in_position += in - w.in;
    w.in = in;
    w.out = out;
    return stop;
}
