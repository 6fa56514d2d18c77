// Bytes appended at the end of one block that doubles when it is full, so that
// many small appends cost as much as the bytes themselves. A Buffer grows to
// its exact size instead, which copies the whole block on every append.
#pragma once

#include "core32/buffer.h"

#include <cstdint>

class GrowingBlock {
public:
    GrowingBlock() = default;
    IN_REGISTERS ~GrowingBlock();
    GrowingBlock(const GrowingBlock&) = delete;
    GrowingBlock& operator=(const GrowingBlock&) = delete;

    // The n bytes added at the end (n >= 0), for the caller to fill. The content
    // is always followed by a 0 byte, so a text can be read where it stands.
    // Beyond 2 GiB: "Out of memory".
    IN_REGISTERS uint8_t* append_space(int32_t n);
    IN_REGISTERS void append(const void* bytes, int32_t n);

    // Never null: an empty text without storage.
    IN_REGISTERS const char* text() const;
    int32_t size() const { return size_; }

    // Frees the block.
    IN_REGISTERS void clear();
    // Hands the content over to buffer, which owns the block from then on; empty afterwards.
    IN_REGISTERS void move_into(Buffer& buffer);

private:
    uint8_t* block_ = nullptr;
    int32_t size_ = 0;
    int32_t capacity_ = 0;
};
