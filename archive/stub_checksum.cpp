#include "archive/stub_checksum.h"

#include "core32/buffer.h"

namespace {

// What a piece adds to the checksum of the whole: its words and left-over bytes,
// without the seed and the length, which are counted once for the whole.
uint32_t share_of(const uint8_t* piece, int32_t n)
{
    return block_checksum(piece, n) - BUFFER_CHECKSUM_SEED - static_cast<uint32_t>(n);
}

} // namespace

void StubChecksum::clear_and_add(uint8_t* piece, int32_t n)
{
    raw_sum_ += share_of(piece, n);
    clear_signature_fields(fields_, piece, position_, n);
    cleared_sum_ += share_of(piece, n);
    position_ += n;
}

bool StubChecksum::matches(uint32_t stored) const
{
    uint32_t whole = BUFFER_CHECKSUM_SEED + static_cast<uint32_t>(position_);
    return whole + raw_sum_ == stored || whole + cleared_sum_ == stored;
}
