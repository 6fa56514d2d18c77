/*
 * Produces the data area as one run of bytes that the caller pulls through next. read_stored joins
 * the pieces and refill brings their bytes into the input buffer; for a compressed area
 * decode_more expands them into the output window, while an uncompressed one is handed out
 * straight from the input buffer. The pointers returned lead into these buffers, which later calls
 * overwrite. A fault stays in fault_ and ends the reading, except that drain goes on after a
 * malformed token to look for unreadable pieces.
 */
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

// XORs every byte with the key byte, eight at a time.
HOT_CODE void descramble(uint8_t* bytes, int32_t n, uint8_t key)
{
    // The multiplication copies the key into all eight bytes: 0x5A becomes 0x5A5A5A5A5A5A5A5A.
    const uint64_t key8 = 0x0101010101010101ull * key;
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        word ^= key8;
        std::memcpy(bytes + i, &word, 8);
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

// The key is the low byte of the stored size (0x12345 gives 0x45), so stored_size must be final
// before the stream is built.
DataAreaStream::DataAreaStream(ArchiveFiles& files, const ArchiveLayout& layout, StreamBuffers* buffers)
    : files_(files), layout_(layout), compressed_((layout.header.flags & FLAG_COMPRESSED) != 0),
      key_byte_(static_cast<uint8_t>(layout.stored_size & 0xFF))
{
    StreamBuffers& use = buffers ? *buffers : own_buffers_;
    input_ = use.input();
    in_ = in_end_ = input_;
    if (compressed_)
        window_ = use.window();
}

DataAreaStream::~DataAreaStream() = default;

bool DataAreaStream::read_stored(uint8_t* dest, int32_t n)
{
    while (n > 0) {
        if (piece_left_ == 0) {
            // True just once, at the first read. A first piece of 0 bytes comes round again with
            // piece_ set and moves on to disk 2.
            if (disk_ == 1 && !piece_) {
                piece_ = &files_.program();
                piece_position_ = layout_.first_piece_offset;
                piece_left_ = layout_.first_piece_size;
            } else {
                ++disk_;
                piece_ = disk_ <= layout_.last_disk() ? files_.open_piece(disk_) : nullptr;
                if (!piece_) {
                    fault_ = ReadFault::of(FaultKind::piece_missing, disk_);
                    return false;
                }
                // The piece must be the one whose length the walk found.
                piece_position_ = 0;
                piece_left_ = layout_.piece_size(disk_);
                if (piece_->size() != piece_left_) {
                    fault_ = ReadFault::corrupt(CORRUPT_DATA_UNREADABLE);
                    return false;
                }
            }
            continue;
        }
        int32_t count = smaller(n, piece_left_);
        if (!piece_->read_at(piece_position_, dest, count)) {
            fault_ = ReadFault::corrupt(CORRUPT_DATA_UNREADABLE);
            return false;
        }
        piece_position_ += count;
        piece_left_ -= count;
        stored_read_ += count;
        dest += count;
        n -= count;
    }
    return true;
}

bool DataAreaStream::refill()
{
    int32_t kept = static_cast<int32_t>(in_end_ - in_);
    std::memmove(input_, in_, static_cast<size_t>(kept));
    in_base_ += in_ - input_;
    in_ = input_;
    in_end_ = input_ + kept;
    int64_t left = layout_.stored_size - stored_read_;
    // A decoding fault alone does not block reading, because drain still has to try the remaining
    // pieces.
    if (left == 0 || (fault_ && !decoding_failed_))
        return false;
    int32_t n = smaller(INPUT_CAPACITY - kept, left);
    uint8_t* fresh = input_ + kept;
    if (!read_stored(fresh, n))
        return false;
    // Only the fresh bytes: the kept ones are already descrambled, and a second XOR would scramble
    // them again.
    if (compressed_)
        descramble(fresh, n, key_byte_);
    in_end_ += n;
    return true;
}

int32_t DataAreaStream::next_stored(const uint8_t** bytes, int32_t max)
{
    if (in_ == in_end_ && !refill())
        return 0;
    int32_t n = smaller(max, in_end_ - in_);
    *bytes = in_;
    in_ += n;
    handed_out_ += n;
    return n;
}

bool DataAreaStream::decode_more()
{
    if (fault_ || decoded_all_)
        return false;
    if (!started_) {
        started_ = true;
        // The result is not needed: for an empty area stored_size is 0, which is_compressed_block
        // refuses before it looks at the bytes.
        refill();
        if (fault_)
            return false;
        if (!is_compressed_block(in_, layout_.stored_size)) {
            fault_ = ReadFault::corrupt(CORRUPT_DATA_NOT_COMPRESSED);
            return false;
        }
        in_ += COMPRESSED_MAGIC_SIZE;
    }
    // Start the window over once a token might not fit, keeping what a
    // back-reference may reach.
    if (WINDOW_CAPACITY - out_ < LONG_LITERAL_MAX) {
        // next calls this with handed_ == out_, so the whole window has been handed out and its
        // bytes may move. At out_ = 1,050,000 there are 64,116 bytes free: the last 65,540 go to
        // the front and out_base_ grows by 984,460.
        int32_t kept = out_ < HISTORY_KEPT ? out_ : HISTORY_KEPT;
        std::memmove(window_, window_ + out_ - kept, static_cast<size_t>(kept));
        out_base_ += out_ - kept;
        out_ = handed_ = kept;
    }
    TokenWindow window;
    window.in = in_;
    window.in_end = in_end_;
    window.out = window_ + out_;
    window.out_end = window_ + WINDOW_CAPACITY;
    window.history = out_base_ + out_;
    for (;;) {
        TokenStop stop = decode_tokens(window);
        // Taken over before any refill, which keeps the bytes from in_ on and so the start of an
        // unfinished token.
        in_ = window.in;
        if (stop == TokenStop::need_space)
            break;
        if (stop == TokenStop::bad_distance) {
            fault_ = ReadFault::of(FaultKind::bad_distance, out_base_ + (window.out - window_), window.distance,
                                   window.negated_control);
            decoding_failed_ = true;
            break;
        }
        // need_input: the block ends, or the next token lies partly in the next piece.
        if (stored_read_ == layout_.stored_size) {
            // All input is in: stopping exactly at its end is the normal finish, while leftover
            // bytes belong to a token that goes beyond the stored data.
            if (in_ == in_end_) {
                decoded_all_ = true;
            } else {
                fault_ = ReadFault::of(FaultKind::past_the_end, in_base_ + (in_ - input_) + window.token_size,
                                       layout_.stored_size);
                decoding_failed_ = true;
            }
            break;
        }
        if (!refill())
            break;
        // refill has moved the unread bytes to the front, so the old pointers no longer fit.
        window.in = in_;
        window.in_end = in_end_;
    }
    out_ = static_cast<int32_t>(window.out - window_);
    // Bytes decoded before a fault still count: next hands them out first and returns 0
    // afterwards.
    return out_ > handed_;
}

int32_t DataAreaStream::next(const uint8_t** bytes, int32_t max)
{
    if (!compressed_)
        return fault_ ? 0 : next_stored(bytes, max);
    if (handed_ == out_ && !decode_more())
        return 0;
    int32_t n = smaller(max, out_ - handed_);
    *bytes = window_ + handed_;
    handed_ += n;
    handed_out_ += n;
    return n;
}

void DataAreaStream::drain()
{
    const uint8_t* bytes = nullptr;
    while (next(&bytes, INT32_MAX) > 0) {
    }
    // The pieces that a malformed token left unread are read all the same: a
    // piece that cannot be read is reported before the decoding.
    if (decoding_failed_) {
        while (stored_read_ < layout_.stored_size) {
            // Dropping the buffered bytes frees the whole buffer for the next read. A piece that
            // fails here replaces the decoding fault in fault_.
            in_ = in_end_;
            if (!refill())
                break;
        }
    }
}
