// Expanding a compressed block held in memory (see archive/FORMAT.md), such as the
// header block. No byte outside the block is ever read, and a copy never overlaps
// the bytes it produces. A data area is decoded as it is read instead
// (archive/data_area_stream.h); both use the one token decoder.
#pragma once

#include "archive/read_fault.h"
#include "archive/token_decoder.h"
#include "core32/buffer.h"

#include <cstdint>

struct BlockDecoding {
    bool compressed = false; // the bytes are a compressed block (magic, longer than 5 bytes)
    ReadFault fault;         // a malformed token: past_the_end or bad_distance; too_large
};

// Not compressed (data null, length 5 or less, no magic): out is untouched.
// Otherwise, without a fault, out receives the decoded bytes (size = output
// length, cursor 0); with one, out is untouched.
BlockDecoding decompress_block(const uint8_t* data, int32_t length, Buffer& out);

// Replaces the buffer's content by its decoded form when it is a compressed block
// that decodes without a fault (cursor 0 afterwards); unchanged otherwise.
BlockDecoding decompress_buffer(Buffer& buffer);

// True when the length bytes at data start a compressed block.
bool is_compressed_block(const uint8_t* data, int64_t length);

// decode_tokens for a block of length stored bytes, its stops that end the block
// turned into the block's fault: a refused distance (bad_distance), or, when the
// input at hand is the last of the block (last_input), a token that runs past
// its end (need_input, in_position telling where it would end). A need_input
// with last_input and no fault is the block's end. fault is set only then.
TokenStop decode_block_tokens(TokenWindow& window, bool last_input, int64_t length, ReadFault& fault);
