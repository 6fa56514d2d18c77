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
    constexpr int32_t LIMIT = INT32_MAX - BUFFER_HEADROOM;
    // The content and its 0 byte must fit below the limit; compared so that no sum overflows.
    if (n > LIMIT - 1 - size_)
        fatal_error("Out of memory");
    int32_t needed = size_ + n + 1;
    if (needed > capacity_) {
        int32_t capacity = capacity_ > LIMIT / 2 ? LIMIT : capacity_ * 2;
        if (capacity < needed)
            capacity = needed;
        block_ = static_cast<uint8_t*>(mem_realloc(block_, static_cast<size_t>(capacity)));
        capacity_ = capacity;
    }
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
