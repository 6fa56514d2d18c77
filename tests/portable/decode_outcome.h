// How a block decodes, told three ways: by decompress_block (the block in
// memory), by the token decoder driven through small windows the way
// archive/data_area_stream.cpp drives it, and by a plain reference decoder written
// from archive/FORMAT.md alone, one byte at a time, for the others to be held
// against. Each gives the output and the fault with the numbers the reader
// reports: bad_distance (output so far, distance, -control) and past_the_end
// (where the token would end, the block's length).
#pragma once

#include "archive/compressed_block.h"
#include "archive/decompress.h"
#include "archive/read_fault.h"
#include "archive/token_decoder.h"

// A broken promise of the decoder: a test failure, or whatever the includer
// defines instead (the fuzz target aborts).
#ifndef DECODER_PROMISE_BROKEN
#include <gtest/gtest.h>
#define DECODER_PROMISE_BROKEN() ADD_FAILURE()
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

inline bool operator==(const ReadFault& a, const ReadFault& b)
{
    return a.kind == b.kind && a.a == b.a && a.b == b.b && a.c == b.c;
}

inline bool operator!=(const ReadFault& a, const ReadFault& b)
{
    return !(a == b);
}

inline void PrintTo(const ReadFault& fault, std::ostream* os)
{
    static const char* const names[] = {"none",      "corrupt",       "bad_distance", "past_the_end",
                                        "too_large", "no_archive",    "piece_missing", "piece_empty"};
    *os << names[static_cast<int>(fault.kind)] << "(" << fault.a << ", " << fault.b << ", " << fault.c << ")";
}

// "Decompress error 1: a b c": a back-reference out of reach.
inline ReadFault bad_distance(int64_t output_so_far, int64_t distance, int64_t negated_control)
{
    return ReadFault::of(FaultKind::bad_distance, output_so_far, distance, negated_control);
}

// "Decompress error 2 b=a max=b": a token that runs past the block's end.
inline ReadFault past_the_end(int64_t token_end, int64_t length)
{
    return ReadFault::of(FaultKind::past_the_end, token_end, length);
}

struct DecodeOutcome {
    bool compressed = false;     // a compressed block (magic, longer than 5 bytes)
    ReadFault fault;             // none when it decoded
    std::vector<uint8_t> output; // decompress_block: the decoded bytes, empty after a fault;
                                 // the others: the bytes decoded before the fault too

    bool decoded() const { return compressed && fault.ok(); }
};

// decompress_block on data[0..length); nothing beyond it may be touched.
inline DecodeOutcome decode_block(const uint8_t* data, int32_t length)
{
    DecodeOutcome outcome;
    Buffer out;
    BlockDecoding decoding = decompress_block(data, length, out);
    outcome.compressed = decoding.compressed;
    outcome.fault = decoding.fault;
    if (outcome.decoded())
        outcome.output.assign(out.data(), out.data() + out.size());
    return outcome;
}

// A copy of exactly the bytes, on the heap: a read or write beyond them is an
// overflow that the address sanitizer reports.
inline std::unique_ptr<uint8_t[]> exact_copy(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
    if (size > 0)
        std::memcpy(copy.get(), data, size);
    return copy;
}

inline DecodeOutcome decode_block(const std::vector<uint8_t>& block)
{
    std::unique_ptr<uint8_t[]> exact = exact_copy(block.data(), block.size());
    return decode_block(exact.get(), static_cast<int32_t>(block.size()));
}

// The reference: the format's rules, token by token, nothing else. The
// outcome is overwritten; its output keeps its storage (a fuzz target reuses one).
inline void reference_decode(const uint8_t* block, int64_t length, DecodeOutcome& outcome)
{
    outcome.compressed = false;
    outcome.fault = ReadFault();
    outcome.output.clear();
    if (length <= COMPRESSED_MIN_BLOCK || block[0] != 0xA0 || block[1] != 0x2B || block[2] != 0xC7 ||
        block[3] != 0x9E)
        return;
    outcome.compressed = true;
    std::vector<uint8_t>& out = outcome.output;
    int64_t p = COMPRESSED_MAGIC_SIZE;
    while (p < length) {
        const int control = block[p] < 128 ? block[p] : block[p] - 256;
        int64_t end; // where the token ends
        if (control > 0)
            end = p + 1 + control;
        else if (control == 0 && p + 3 <= length)
            end = p + 3 + (block[p + 1] | block[p + 2] << 8);
        else
            end = p + 3;
        if (end > length) {
            outcome.fault = past_the_end(end, length);
            return;
        }
        if (control > 0) {
            out.insert(out.end(), block + p + 1, block + end);
        } else if (control == 0) {
            out.insert(out.end(), block + p + 3, block + end);
        } else if (control == -128) {
            out.insert(out.end(), static_cast<size_t>(block[p + 2] + 6), block[p + 1]);
        } else {
            const int64_t count = -control + 4;
            const int64_t distance = (block[p + 1] | block[p + 2] << 8) + 4;
            if (distance > static_cast<int64_t>(out.size()) || distance < count) {
                outcome.fault = bad_distance(static_cast<int64_t>(out.size()), distance, -control);
                return;
            }
            const size_t at = out.size();
            out.resize(at + static_cast<size_t>(count));
            for (size_t i = 0; i < static_cast<size_t>(count); ++i)
                out[at + i] = out[at - static_cast<size_t>(distance) + i];
        }
        p = end;
    }
}

inline DecodeOutcome reference_decode(const std::vector<uint8_t>& block)
{
    DecodeOutcome outcome;
    reference_decode(block.data(), static_cast<int64_t>(block.size()), outcome);
    return outcome;
}

// How the token decoder is driven: the input handed over in pieces of
// input_piece bytes (a token cut by a piece's end waits for the next piece, as in
// archive/data_area_stream.cpp), the output into a window that keeps the 65,540
// bytes a back-reference may reach and has room for window_room bytes more (the
// room doubles when the next token does not fit in an empty window).
struct StreamShape {
    int32_t input_piece;
    int32_t window_room;
    int32_t first_piece = 0; // the first piece's size when not 0
};

// The length of the token at token (at_hand bytes there, at least 1), as far as
// those bytes tell.
inline int64_t token_length(const uint8_t* token, int64_t at_hand)
{
    const int c = static_cast<int8_t>(token[0]);
    if (c > 0)
        return 1 + c;
    if (c == 0 && at_hand >= 3)
        return 3 + (token[1] | token[2] << 8);
    return 3;
}

// The output of the token at token, whose bytes are all at hand.
inline int64_t token_output(const uint8_t* token)
{
    const int c = static_cast<int8_t>(token[0]);
    if (c > 0)
        return c;
    if (c == 0)
        return token[1] | token[2] << 8;
    if (c == -128)
        return token[2] + 6;
    return -c + 4;
}

// The token decoder through windows of the given shape, every window a heap block
// of exactly its size. Checks the decoder's promises on the way: the output before
// out stays untouched, history advances with the output, a stop names a token
// that does not fit (need_input: not wholly in the input; need_space: its output
// not in the room left), and bad_distance leaves in on the copy.
inline DecodeOutcome stream_decode(const std::vector<uint8_t>& block, StreamShape shape)
{
    constexpr int64_t HISTORY_KEPT = DISTANCE_MAX + 1;
    constexpr int64_t GUARDED = 300; // bytes before out checked after every call
    DecodeOutcome outcome;
    const int64_t length = static_cast<int64_t>(block.size());
    if (!is_compressed_block(block.data(), length))
        return outcome;
    outcome.compressed = true;
    std::vector<uint8_t>& decoded = outcome.output;

    TokenWindow w;
    std::unique_ptr<uint8_t[]> input;
    int64_t input_position = COMPRESSED_MAGIC_SIZE; // the block position of input[0]
    int64_t input_end = COMPRESSED_MAGIC_SIZE;      // and of its end
    // The input from position from (the token the decoder stands on) up to the end
    // of the next piece.
    bool first = true;
    auto refill = [&](int64_t from) {
        const int64_t piece = first && shape.first_piece > 0 ? shape.first_piece : shape.input_piece;
        first = false;
        input_end = input_end + piece < length ? input_end + piece : length;
        input = exact_copy(block.data() + from, static_cast<size_t>(input_end - from));
        input_position = from;
        w.in = input.get();
        w.in_end = input.get() + (input_end - from);
    };
    auto position_of = [&](const uint8_t* p) { return input_position + (p - input.get()); };

    std::unique_ptr<uint8_t[]> window;
    uint8_t* collected = nullptr; // window bytes from here to w.out are not in decoded yet
    int64_t room = shape.window_room;
    auto restart = [&]() {
        const int64_t kept = static_cast<int64_t>(decoded.size()) < HISTORY_KEPT
                                 ? static_cast<int64_t>(decoded.size())
                                 : HISTORY_KEPT;
        window.reset(new uint8_t[static_cast<size_t>(kept + room)]);
        if (kept > 0)
            std::memcpy(window.get(), decoded.data() + decoded.size() - kept, static_cast<size_t>(kept));
        std::memset(window.get() + kept, 0xCD, static_cast<size_t>(room)); // not the decoder's to rely on
        w.out = collected = window.get() + kept;
        w.out_end = window.get() + kept + room;
        w.history = static_cast<int64_t>(decoded.size());
    };
    auto collect = [&]() {
        decoded.insert(decoded.end(), collected, w.out);
        collected = w.out;
    };

    refill(COMPRESSED_MAGIC_SIZE);
    w.in_position = COMPRESSED_MAGIC_SIZE;
    restart();
    bool progress = false; // since the window started
    for (;;) {
        const uint8_t* const in_before = w.in;
        uint8_t* const out_before = w.out;
        const int64_t history_before = w.history;
        const int64_t guarded = out_before - window.get() < GUARDED ? out_before - window.get() : GUARDED;
        std::vector<uint8_t> before(out_before - guarded, out_before);
        const TokenStop stop = decode_tokens(w);
        if (w.history != history_before + (w.out - out_before))
            DECODER_PROMISE_BROKEN() << "history does not advance with the output";
        if (w.in_position != position_of(w.in))
            DECODER_PROMISE_BROKEN() << "in_position does not advance with the input";
        if (!std::equal(before.begin(), before.end(), out_before - guarded))
            DECODER_PROMISE_BROKEN() << "the decoder changed output before out";
        if (w.in < in_before || w.in > w.in_end || w.out < out_before || w.out > w.out_end) {
            DECODER_PROMISE_BROKEN() << "the decoder moved out of its windows";
            return outcome;
        }
        progress = progress || w.out != out_before || w.in != in_before;
        collect();

        const int64_t at_hand = w.in_end - w.in;
        if (stop == TokenStop::bad_distance) {
            const int c = at_hand > 0 ? static_cast<int8_t>(w.in[0]) : 0;
            if (at_hand < 3 || c >= 0 || c == -128 || w.negated_control != -c ||
                w.distance != (w.in[1] | w.in[2] << 8) + 4)
                DECODER_PROMISE_BROKEN() << "bad_distance does not stand on the refused copy";
            outcome.fault = bad_distance(static_cast<int64_t>(decoded.size()), w.distance, w.negated_control);
            return outcome;
        }
        if (stop == TokenStop::need_input) {
            if (w.token_size != (at_hand > 0 ? token_length(w.in, at_hand) : 1) || at_hand >= w.token_size)
                DECODER_PROMISE_BROKEN() << "need_input for a token of " << w.token_size << " bytes with " << at_hand
                              << " at hand";
            if (position_of(w.in_end) == length) {
                if (at_hand != 0)
                    outcome.fault = past_the_end(position_of(w.in) + w.token_size, length);
                return outcome;
            }
            refill(position_of(w.in));
            continue;
        }
        // need_space: the token is at hand and its output does not fit.
        if (at_hand < 1 || token_length(w.in, at_hand) > at_hand || token_output(w.in) <= w.out_end - w.out)
            DECODER_PROMISE_BROKEN() << "need_space for a token that fits";
        if (!progress)
            room *= 2;
        restart();
        progress = false;
    }
}
