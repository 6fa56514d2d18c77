#include "archive/data_area_stream.h"

#include "archive/compressed_block.h"
#include "archive/corrupt_archive.h"
#include "archive/decompress.h"
#include "archive/token_decoder.h"
#include "core32/hot_code.h"
#include "core32/memory.h"

#include <cstring>

namespace {

// Stored bytes are read this many at a time.
constexpr int32_t INPUT_PIECE = 1 << 20;
// The longest token: a long literal, its control byte, count and 65,535 bytes.
constexpr int32_t LONGEST_TOKEN = 3 + LONG_LITERAL_MAX;
// A token that did not fit stays in front of the next piece.
constexpr int32_t INPUT_CAPACITY = INPUT_PIECE + LONGEST_TOKEN;
// The output a back-reference may reach, kept when the window starts over.
constexpr int32_t HISTORY_KEPT = DISTANCE_MAX + 1;
constexpr int32_t OUTPUT_PIECE = 1 << 20;
// Starting over leaves at least OUTPUT_PIECE bytes free behind the history, far more than the
// longest token writes.
constexpr int32_t WINDOW_CAPACITY = HISTORY_KEPT + OUTPUT_PIECE;

inline int32_t smaller(int64_t a, int64_t b)
{
    return static_cast<int32_t>(a < b ? a : b);
}

// XORs every byte with the key byte, a word of the size of a pointer at a time
// (on 32-bit x86 a 64-bit word would go through the stack).
HOT_CODE void descramble(uint8_t* bytes, int32_t n, uint8_t key)
{
    constexpr int32_t WORD = sizeof(size_t);
    const size_t key_word = ~size_t(0) / 0xFF * key; // the key byte in every byte
    int32_t i = 0;
    for (; i + WORD <= n; i += WORD) {
        size_t word;
        std::memcpy(&word, bytes + i, WORD);
        word ^= key_word;
        std::memcpy(bytes + i, &word, WORD);
    }
    for (; i < n; ++i)
        bytes[i] ^= key;
}

} // namespace

StreamBuffers::~StreamBuffers()
{
    mem_free(input_);
    mem_free(window_);
}

uint8_t* StreamBuffers::input()
{
    if (!input_)
        input_ = static_cast<uint8_t*>(mem_alloc(INPUT_CAPACITY));
    return input_;
}

uint8_t* StreamBuffers::window()
{
    if (!window_)
        window_ = static_cast<uint8_t*>(mem_alloc(WINDOW_CAPACITY));
    return window_;
}

DataAreaStream::DataAreaStream(ArchiveFiles& files, const ArchiveLayout& layout, StreamBuffers* buffers)
    : files_(files), layout_(layout), compressed_((layout.header.flags & FLAG_COMPRESSED) != 0),
      key_byte_(static_cast<uint8_t>(layout.stored_size & 0xFF))
{
    StreamBuffers& use = buffers ? *buffers : own_buffers_;
    state_.input = use.input();
    state_.tokens.in = state_.tokens.in_end = state_.input;
    if (compressed_) {
        state_.window = use.window();
        state_.tokens.out = state_.window;
        state_.tokens.out_end = state_.window + WINDOW_CAPACITY;
        state_.handed = state_.window;
    }
}

DataAreaStream::~DataAreaStream() = default;

bool DataAreaStream::read_stored(uint8_t* dest, int32_t n)
{
    while (n > 0) {
        if (state_.piece_left == 0) {
            if (state_.disk == 0) {
                state_.disk = 1;
                state_.piece = &files_.program();
                state_.piece_position = layout_.first_piece_offset;
                state_.piece_left = layout_.first_piece_size;
            } else {
                ++state_.disk;
                state_.piece = state_.disk <= layout_.last_disk() ? files_.open_piece(state_.disk) : nullptr;
                if (!state_.piece) {
                    state_.fault = ReadFault::numbered(FaultKind::piece_missing, state_.disk);
                    return false;
                }
                // The piece must be the one whose length the walk found.
                state_.piece_position = 0;
                state_.piece_left = layout_.piece_size(state_.disk);
                if (state_.piece->size() != state_.piece_left) {
                    state_.fault = ReadFault::corrupt(CORRUPT_DATA_UNREADABLE);
                    return false;
                }
            }
            continue;
        }
        int32_t count = smaller(n, state_.piece_left);
        if (!state_.piece->read_at(state_.piece_position, dest, count)) {
            state_.fault = ReadFault::corrupt(CORRUPT_DATA_UNREADABLE);
            return false;
        }
        state_.piece_position += count;
        state_.piece_left -= count;
        state_.stored_read += count;
        dest += count;
        n -= count;
    }
    return true;
}

bool DataAreaStream::refill()
{
    TokenWindow& w = state_.tokens;
    int32_t kept = static_cast<int32_t>(w.in_end - w.in);
    std::memmove(state_.input, w.in, static_cast<size_t>(kept));
    w.in = state_.input;
    w.in_end = state_.input + kept;
    int64_t left = layout_.stored_size - state_.stored_read;
    if (left == 0 || (state_.fault && !state_.decoding_failed))
        return false;
    int32_t n = smaller(INPUT_CAPACITY - kept, left);
    uint8_t* fresh = state_.input + kept;
    if (!read_stored(fresh, n))
        return false;
    if (compressed_)
        descramble(fresh, n, key_byte_);
    w.in_end += n;
    return true;
}

int32_t DataAreaStream::next_stored(const uint8_t** bytes, int32_t max)
{
    TokenWindow& w = state_.tokens;
    if (w.in == w.in_end && !refill())
        return 0;
    int32_t n = smaller(max, w.in_end - w.in);
    *bytes = w.in;
    w.in += n;
    state_.handed_out += n;
    return n;
}

bool DataAreaStream::decode_more()
{
    TokenWindow& w = state_.tokens;
    if (state_.fault || state_.decoded_all)
        return false;
    if (!state_.started) {
        state_.started = true;
        refill();
        if (state_.fault)
            return false;
        if (!is_compressed_block(w.in, layout_.stored_size)) {
            state_.fault = ReadFault::corrupt(CORRUPT_DATA_NOT_COMPRESSED);
            return false;
        }
        w.in += COMPRESSED_MAGIC_SIZE;
        w.in_position = COMPRESSED_MAGIC_SIZE;
    }
    // Start the window over once a token might not fit, keeping what a
    // back-reference may reach.
    if (w.out_end - w.out < LONG_LITERAL_MAX) {
        int32_t kept = smaller(w.out - state_.window, HISTORY_KEPT);
        std::memmove(state_.window, w.out - kept, static_cast<size_t>(kept));
        w.out = state_.window + kept;
        state_.handed = w.out;
    }
    for (;;) {
        // need_input: the block ends, or the next token lies partly in the next piece.
        const bool last_input = state_.stored_read == layout_.stored_size;
        TokenStop stop = decode_block_tokens(w, last_input, layout_.stored_size, state_.fault);
        if (state_.fault) {
            state_.decoding_failed = true;
            break;
        }
        if (stop == TokenStop::need_space)
            break;
        if (last_input) {
            state_.decoded_all = true;
            break;
        }
        if (!refill())
            break;
    }
    return w.out > state_.handed;
}

int32_t DataAreaStream::next(const uint8_t** bytes, int32_t max)
{
    if (!compressed_)
        return state_.fault ? 0 : next_stored(bytes, max);
    if (state_.handed == state_.tokens.out && !decode_more())
        return 0;
    int32_t n = smaller(max, state_.tokens.out - state_.handed);
    *bytes = state_.handed;
    state_.handed += n;
    state_.handed_out += n;
    return n;
}

void DataAreaStream::drain()
{
    const uint8_t* bytes = nullptr;
    while (next(&bytes, INT32_MAX) > 0) {
    }
    // The pieces that a malformed token left unread are read all the same: a
    // piece that cannot be read is reported before the decoding.
    if (state_.decoding_failed) {
        while (state_.stored_read < layout_.stored_size) {
            state_.tokens.in = state_.tokens.in_end;
            if (!refill())
                break;
        }
    }
}
