/*
 * Collects bytes in one zero-terminated block: append goes through append_space, which alone
 * enlarges storage, until clear or move_into resets the fields for reuse.
 */
#include "core32/growing_block.h"

#include "core32/fatal.h"
#include "core32/memory.h"

#include <cstring>

GrowingBlock::~GrowingBlock()
{
    mem_free(block_);
}

uint8_t* GrowingBlock::append_space(int32_t n)
{
    CHECK(n >= 0);
    int64_t needed = static_cast<int64_t>(size_) + n + 1; // and the 0 byte
    if (needed > INT32_MAX - BUFFER_HEADROOM)
        fatal_error("Out of memory");
    if (needed > capacity_) {
        // With capacity 16, a need of 17 gives 32, but a need of 40 gives 40.
        int64_t capacity = capacity_ * 2 > needed ? capacity_ * 2 : needed;
        if (capacity > INT32_MAX - BUFFER_HEADROOM)
            capacity = INT32_MAX - BUFFER_HEADROOM;
        block_ = static_cast<uint8_t*>(mem_realloc(block_, static_cast<size_t>(capacity)));
        capacity_ = capacity;
    }
    // Computed after the reallocation, which may move the block; a later append can invalidate it.
    uint8_t* space = block_ + size_;
    size_ += n;
    block_[size_] = 0;
    return space;
}

void GrowingBlock::append(const void* bytes, int32_t n)
{
    // The source must lie outside this block, since append_space may move it.
    if (n > 0)
        std::memcpy(append_space(n), bytes, static_cast<size_t>(n));
}

const char* GrowingBlock::text() const
{
    return block_ ? reinterpret_cast<const char*>(block_) : "";
}

void GrowingBlock::clear()
{
    mem_free(block_);
    block_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

void GrowingBlock::move_into(Buffer& buffer)
{
    // The buffer is told size_ only, so spare capacity and the final 0 byte go uncounted.
    buffer.attach(block_, size_);
    block_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}
