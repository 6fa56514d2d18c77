// The decoded data area, produced as its stored pieces are read: the pieces go
// through one reused input buffer, are descrambled there and decoded into one
// reused output window that keeps the 64 KiB a back-reference may reach. Memory
// stays the same whatever the size of the product.
#pragma once

#include "archive/archive_layout.h"
#include "archive/read_fault.h"
#include "archive/token_decoder.h"
#include "archive/word_aligned.h"
#include "core32/register_arguments.h"

#include <cstdint>

// The input buffer and the output window of a stream, taken when first needed
// and kept for the next stream: fresh memory costs a page fault per 4 KiB at its
// first touch, so a second reading of the data area reuses the first one's.
class StreamBuffers {
public:
    StreamBuffers() = default;
    IN_REGISTERS ~StreamBuffers();
    StreamBuffers(const StreamBuffers&) = delete;
    StreamBuffers& operator=(const StreamBuffers&) = delete;
    IN_REGISTERS uint8_t* input();
    IN_REGISTERS uint8_t* window();

private:
    uint8_t* input_ = nullptr;
    uint8_t* window_ = nullptr;
};

class DataAreaStream {
public:
    // layout must have its pieces found (find_pieces); both outlive the stream,
    // and so do the buffers when they are given.
    IN_REGISTERS DataAreaStream(ArchiveFiles& files, const ArchiveLayout& layout, StreamBuffers* buffers = nullptr);
    IN_REGISTERS ~DataAreaStream();
    DataAreaStream(const DataAreaStream&) = delete;
    DataAreaStream& operator=(const DataAreaStream&) = delete;

    // Points bytes at the next decoded bytes, at most max of them, and returns
    // their count; they stay valid until the next call. 0 at the end of the data
    // area and after a fault.
    IN_REGISTERS int32_t next(const uint8_t** bytes, int32_t max);

    // Reads and decodes the rest, so that every fault of the data area is found.
    IN_REGISTERS void drain();

    // The first fault: a piece that cannot be read in full or has changed (code
    // 50), missing or empty; with FLAG_COMPRESSED a data area that is not a
    // compressed block (code 60) or a malformed token. A piece that cannot be
    // read outweighs a fault of the decoding, as when the pieces were read first.
    const ReadFault& fault() const { return state_.fault; }

    // The decoded bytes handed out so far.
    int64_t position() const { return state_.handed_out; }

private:
    IN_REGISTERS bool refill();
    IN_REGISTERS bool read_stored(uint8_t* dest, int32_t n);
    IN_REGISTERS int32_t next_stored(const uint8_t** bytes, int32_t max);
    IN_REGISTERS bool decode_more();

    // How far the stream has come: all zero at the start, cleared as one block,
    // and first in the object, where its fields lie within a byte's offset.
    struct State {
        ReadFault fault;
        bool decoding_failed;
        bool started;     // the magic has been checked
        bool decoded_all; // the block ended with its last token

        // The stored bytes: which piece is read (0 before the first) and how far.
        int disk;
        ArchiveFile* piece;
        int64_field piece_position;
        int64_field piece_left;
        int64_field stored_read;
        int64_field handed_out;

        // The decoder's windows. Input: stored bytes from tokens.in to
        // tokens.in_end wait to be decoded (also when the area is not compressed).
        // Output: bytes up to tokens.out are decoded; those from handed on are not
        // handed out yet.
        uint8_t* input;
        uint8_t* window;
        const uint8_t* handed;
        TokenWindow tokens;
    };
    State state_ = {};

    ArchiveFiles& files_;
    const ArchiveLayout& layout_;
    const bool compressed_;
    const uint8_t key_byte_;
    StreamBuffers own_buffers_; // used when none are given
};
