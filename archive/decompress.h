// Expanding compressed blocks (see archive/FORMAT.md). No byte outside the block
// is ever read, and a copy never overlaps the bytes it produces.
#pragma once

#include "core32/buffer.h"

#include <cstdint>

// Returns false, touching nothing, when data is null, length is 5 or less, or the
// block does not start with the compressed-block magic. Otherwise out receives the
// decoded bytes (size = output length, cursor 0) and the result is true.
// Malformed tokens are fatal ("Decompress error 1: ..." or "Decompress error 2 ...").
bool decompress_block(const uint8_t* data, int32_t length, Buffer& out);

// Replaces the buffer's content by its decoded form when it is a compressed block
// (cursor 0 afterwards); false and unchanged otherwise.
bool decompress_buffer(Buffer& buffer);
