// Feeds arbitrary bytes to the decoder, which must decode them, refuse them as not
// compressed, or report one of its two faults (bad_distance, past_the_end), without
// touching a byte outside the block, and exactly as the reference decoder of
// tests/portable/decode_outcome.h does: the block in memory, and streamed through
// small windows shaped by the last bytes. (The compressor's round trip over the
// same bytes is compress_fuzz: the compressor's tables make it a hundred times
// slower than the decoder.)
//
// The streamed run is the one of decode_outcome.h's stream_decode, made cheap
// enough for millions of inputs: instead of a fresh heap block for every input
// piece and every output window (a copy of the 64 KiB of history each time a
// small window fills), it reuses two arenas and lets the address sanitizer guard
// the windows by poisoning everything around them. The output is compared with the
// reference's as it comes, not collected.
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// A broken promise of the decoder, told and then fatal.
struct Broken {
    std::ostringstream message;
    template <typename T>
    Broken& operator<<(const T& part)
    {
        message << part;
        return *this;
    }
    ~Broken()
    {
        std::fprintf(stderr, "decompress_fuzz: %s\n", message.str().c_str());
        std::abort();
    }
};

} // namespace

#define DECODER_PROMISE_BROKEN() Broken()

#include "archive/decompress.h"
#include "tests/portable/decode_outcome.h"

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t HISTORY_KEPT = DISTANCE_MAX + 1;
constexpr int64_t GUARDED = 300; // bytes before out checked after every call
constexpr int64_t REDZONE = 64;  // poisoned bytes around each arena part

void poison(const uint8_t* from, const uint8_t* to)
{
    if (to > from)
        ASAN_POISON_MEMORY_REGION(from, static_cast<size_t>(to - from));
}

void unpoison(const uint8_t* from, const uint8_t* to)
{
    if (to > from)
        ASAN_UNPOISON_MEMORY_REGION(from, static_cast<size_t>(to - from));
}

uint8_t* align_up(uint8_t* p)
{
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 7) & ~uintptr_t(7));
}

const uint8_t* align_down(const uint8_t* p)
{
    return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(7));
}

// A reused block whose bytes are all poisoned between uses.
struct Arena {
    std::unique_ptr<uint8_t[]> bytes;
    int64_t size = 0;

    // At least n usable bytes, every one poisoned.
    uint8_t* poisoned(int64_t n)
    {
        if (n > size) {
            if (bytes)
                unpoison(bytes.get(), bytes.get() + size);
            size = n + n / 2;
            bytes.reset(new uint8_t[static_cast<size_t>(size)]);
        }
        poison(bytes.get(), bytes.get() + size);
        return bytes.get();
    }
    uint8_t* begin() { return bytes.get(); }
    uint8_t* end() { return bytes.get() + size; }
};

// The block in eight copies, each at a different offset from an 8-byte boundary,
// so that a piece of input can start on a boundary in one of them: the address
// sanitizer poisons memory in granules of 8 bytes, and only such a piece can be
// guarded byte-exactly on both sides. Only [from, to) of the copy in use is
// addressable; the pieces of one block only move forward, so each copy changes
// its poisoning by what moved.
class InputCopies {
public:
    void load(const uint8_t* data, int64_t length)
    {
        stride_ = (REDZONE + 8 + length + 7) & ~int64_t(7);
        uint8_t* start = arena_.poisoned(8 * stride_ + REDZONE);
        for (int k = 0; k < 8; ++k) {
            base_[k] = start + REDZONE + k * stride_ + k; // base_[k] = k mod 8 (the arena is aligned)
            unpoison(base_[k], base_[k] + length);
            if (length > 0)
                std::memcpy(base_[k], data, static_cast<size_t>(length));
            poison(base_[k], base_[k] + length);
            from_[k] = to_[k] = 0;
        }
    }

    // The bytes [from, to) of the block, the only ones addressable around them.
    const uint8_t* show(int64_t from, int64_t to)
    {
        const int k = static_cast<int>((8 - reinterpret_cast<uintptr_t>(base_[0] + from) % 8) % 8);
        uint8_t* const base = base_[k];
        if (from >= to_[k]) {
            poison(base + from_[k], base + to_[k]);
            unpoison(base + from, base + to);
        } else {
            poison(base + from_[k], base + from);
            unpoison(base + to_[k], base + to);
        }
        from_[k] = from;
        to_[k] = to;
        return base + from;
    }

private:
    Arena arena_;
    int64_t stride_ = 0;
    uint8_t* base_[8] = {};
    int64_t from_[8] = {};
    int64_t to_[8] = {};
};

// The output window: the history a back-reference may reach, then the room for
// new output, in one arena. A new window only moves its end on (the history stays
// where it is), and only when the arena is used up are the last HISTORY_KEPT
// bytes moved to its start, as the setup program's 1 MiB window does. Everything
// outside [lowest, out_end) is poisoned: byte-exactly at out_end and, while the
// output is shorter than HISTORY_KEPT, at the output's start; farther on the
// lowest byte is rounded down to a granule, a reach of up to 7 bytes more than
// the decoder may take (which then shows as output that differs).
class OutputWindow {
public:
    static constexpr int64_t SPAN = HISTORY_KEPT + (int64_t(1) << 20);

    void start()
    {
        uint8_t* const arena = arena_.poisoned(REDZONE + SPAN + (int64_t(1) << 18) + REDZONE);
        start_ = align_up(arena + REDZONE);
        end_ = start_ + SPAN + (int64_t(1) << 18); // room up to 256 KiB past SPAN
        lowest_ = out_end_ = start_;
    }

    // A window with room bytes after out, history the output so far (decoded bytes).
    uint8_t* restart(uint8_t* out, int64_t room, int64_t decoded)
    {
        const int64_t kept = decoded < HISTORY_KEPT ? decoded : HISTORY_KEPT;
        if (out + room > end_) {
            unpoison(start_, end_);
            std::memmove(start_, out - kept, static_cast<size_t>(kept));
            poison(start_, end_);
            out = start_ + kept;
            lowest_ = start_;
            out_end_ = out;
            unpoison(start_, out);
        }
        const uint8_t* const lowest = align_down(out - kept);
        if (lowest > lowest_) {
            poison(lowest_, lowest);
            lowest_ = const_cast<uint8_t*>(lowest);
        }
        if (out + room > out_end_) {
            unpoison(out_end_, out + room);
            out_end_ = out + room;
        }
        std::memset(out, 0xCD, static_cast<size_t>(room)); // not the decoder's to rely on
        return out;
    }

    uint8_t* out_end() const { return out_end_; }
    const uint8_t* lowest() const { return lowest_; }

private:
    Arena arena_;
    uint8_t* start_ = nullptr;
    uint8_t* end_ = nullptr;
    uint8_t* lowest_ = nullptr;
    uint8_t* out_end_ = nullptr;
};

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "decompress_fuzz: %s\n", what);
        std::abort();
    }
}

// The token decoder driven as decode_outcome.h's stream_decode drives it (the same
// shape, the same promises checked on the way), the output held against the
// reference's as it comes.
void stream_and_compare(const uint8_t* block, int64_t length, StreamShape shape, const DecodeOutcome& reference)
{
    static InputCopies input;
    static OutputWindow window;
    if (!is_compressed_block(block, length)) {
        require(!reference.compressed, "streaming: not compressed, for the reference it is");
        return;
    }
    require(reference.compressed, "streaming: compressed, for the reference it is not");
    const std::vector<uint8_t>& expected = reference.output;
    int64_t decoded = 0; // the output so far, held against the reference's

    input.load(block, length);
    TokenWindow w;
    const uint8_t* input_base = nullptr;            // the piece at hand starts here,
    int64_t input_position = COMPRESSED_MAGIC_SIZE; // at this position of the block,
    int64_t input_end = COMPRESSED_MAGIC_SIZE;      // and ends at this one
    bool first = true;
    auto refill = [&](int64_t from) {
        const int64_t piece = first && shape.first_piece > 0 ? shape.first_piece : shape.input_piece;
        first = false;
        input_end = input_end + piece < length ? input_end + piece : length;
        w.in = input_base = input.show(from, input_end);
        w.in_end = w.in + (input_end - from);
        input_position = from;
    };
    auto position_of = [&](const uint8_t* p) { return input_position + (p - input_base); };

    uint8_t* collected = nullptr;
    int64_t room = shape.window_room;
    window.start();
    auto restart = [&](uint8_t* out) {
        w.out = collected = window.restart(out, room, decoded);
        w.out_end = window.out_end();
        w.history = decoded;
    };
    auto collect = [&]() {
        const int64_t n = w.out - collected;
        if (decoded + n > static_cast<int64_t>(expected.size()) ||
            (n > 0 && std::memcmp(collected, expected.data() + decoded, static_cast<size_t>(n)) != 0))
            DECODER_PROMISE_BROKEN() << "streaming differs from the reference within bytes " << decoded << " to "
                                     << decoded + n;
        decoded += n;
        collected = w.out;
    };
    auto finish = [&](const ReadFault& fault) {
        require(fault == reference.fault, "streaming ends in another fault than the reference");
        require(decoded == static_cast<int64_t>(expected.size()), "streaming gives less output than the reference");
    };

    refill(COMPRESSED_MAGIC_SIZE);
    w.in_position = COMPRESSED_MAGIC_SIZE;
    restart(window.out_end());
    bool progress = false; // since the window started
    uint8_t before[GUARDED];
    for (;;) {
        const uint8_t* const in_before = w.in;
        uint8_t* const out_before = w.out;
        const int64_t history_before = w.history;
        const int64_t reach = out_before - window.lowest();
        const int64_t guarded = reach < GUARDED ? reach : GUARDED;
        std::memcpy(before, out_before - guarded, static_cast<size_t>(guarded));
        const TokenStop stop = decode_tokens(w);
        if (w.history != history_before + (w.out - out_before))
            DECODER_PROMISE_BROKEN() << "history does not advance with the output";
        if (w.in_position != position_of(w.in))
            DECODER_PROMISE_BROKEN() << "in_position does not advance with the input";
        if (std::memcmp(before, out_before - guarded, static_cast<size_t>(guarded)) != 0)
            DECODER_PROMISE_BROKEN() << "the decoder changed output before out";
        if (w.in < in_before || w.in > w.in_end || w.out < out_before || w.out > w.out_end)
            DECODER_PROMISE_BROKEN() << "the decoder moved out of its windows";
        progress = progress || w.out != out_before || w.in != in_before;
        collect();

        const int64_t at_hand = w.in_end - w.in;
        if (stop == TokenStop::bad_distance) {
            const int c = at_hand > 0 ? static_cast<int8_t>(w.in[0]) : 0;
            if (at_hand < 3 || c >= 0 || c == -128 || w.negated_control != -c ||
                w.distance != (w.in[1] | w.in[2] << 8) + 4)
                DECODER_PROMISE_BROKEN() << "bad_distance does not stand on the refused copy";
            finish(bad_distance(decoded, w.distance, w.negated_control));
            return;
        }
        if (stop == TokenStop::need_input) {
            if (w.token_size != (at_hand > 0 ? token_length(w.in, at_hand) : 1) || at_hand >= w.token_size)
                DECODER_PROMISE_BROKEN() << "need_input for a token of " << w.token_size << " bytes with " << at_hand
                                         << " at hand";
            if (position_of(w.in_end) == length) {
                finish(at_hand != 0 ? past_the_end(position_of(w.in) + w.token_size, length) : ReadFault());
                return;
            }
            refill(position_of(w.in));
            continue;
        }
        // need_space: the token is at hand and its output does not fit.
        if (at_hand < 1 || token_length(w.in, at_hand) > at_hand || token_output(w.in) <= w.out_end - w.out)
            DECODER_PROMISE_BROKEN() << "need_space for a token that fits";
        if (!progress)
            room *= 2;
        restart(w.out);
        progress = false;
    }
}

} // namespace

// libFuzzer hands over a heap block of exactly size bytes: a read beyond it is an
// overflow that the address sanitizer reports.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DecodeOutcome reference; // its output's storage is reused
    reference_decode(data, static_cast<int64_t>(size), reference);

    Buffer out;
    const BlockDecoding in_memory = decompress_block(data, static_cast<int32_t>(size), out);
    require(in_memory.fault.ok() || in_memory.fault.kind == FaultKind::bad_distance ||
                in_memory.fault.kind == FaultKind::past_the_end,
            "a fault other than the decoder's two");
    require(in_memory.compressed == reference.compressed && in_memory.fault == reference.fault,
            "decompress_block ends otherwise than the reference");
    if (reference.decoded())
        require(out.size() == static_cast<int32_t>(reference.output.size()) &&
                    (out.size() == 0 || std::memcmp(out.data(), reference.output.data(), out.size()) == 0),
                "decompress_block's output differs from the reference");
    if (size >= 2) {
        const StreamShape shape{1 + data[size - 1] % 300, 1 + data[size - 2] * 4};
        stream_and_compare(data, static_cast<int64_t>(size), shape, reference);
    }
    return 0;
}
