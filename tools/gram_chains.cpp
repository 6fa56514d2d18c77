#include "tools/gram_chains.h"

#include "archive/compressed_block.h"

#include <algorithm>
#include <cstring>

namespace {

// A hash of 18 bits: with 16, most chains also held positions of other five
// bytes that share their hash, which a search walks for nothing (on the benchmark
// corpus, level 4 took 10% more time; 20 bits no longer fit the caches).
constexpr int HASH_BITS = 18;
constexpr size_t HASH_SIZE = size_t{1} << HASH_BITS;
constexpr size_t GRAM = MATCH_MIN; // bytes a hash reads
constexpr size_t RING_SIZE = size_t{1} << 17; // more than DISTANCE_MAX
static_assert(DISTANCE_MAX - GRAM + 1 <= UINT16_MAX, "the positions counted fit a count of 16 bits");
constexpr size_t RING_MASK = RING_SIZE - 1;
// A longer copy found lets a search move to a rarer chain; it does so once the
// offsets it may choose from have grown by this many bytes. At once is best: on
// the benchmark corpus, level 4 at 1 against 16 wrote 0.14% less in 10% less
// time (the longer copy's later five bytes are mostly rarer).
constexpr size_t RECHOOSE_AFTER = 1;
// A search asks the caches early for the count and the chain's head of the
// five bytes this many positions on.
constexpr size_t PREFETCH_AHEAD = 4;
// Hashes are kept in a ring by position from the oldest position counted to
// those a search reads: as far as the offsets of the longest copy, and the
// position it prefetches.
constexpr size_t HASHED_AHEAD = std::max<size_t>(MATCH_MAX, PREFETCH_AHEAD) + 1;
// Positions skipped are entered this many at a time.
constexpr size_t ADVANCE_STRETCH = 4096;
static_assert(DISTANCE_MAX + ADVANCE_STRETCH + HASHED_AHEAD < RING_SIZE, "the ring of hashes holds them all");
// Offsets tried for the rarest five bytes: every fourth one from the last.
constexpr size_t OFFSET_STEP = 4;

} // namespace

GramChains::GramChains() : head_(HASH_SIZE, -1), prev_(RING_SIZE, -1), count_(HASH_SIZE, 0), hashes_(RING_SIZE, 0) {}

void GramChains::restart(const uint8_t* block, size_t size, int max_steps)
{
    block_ = block;
    size_ = size;
    max_steps_ = max_steps;
    std::fill(head_.begin(), head_.end(), -1);
    std::fill(count_.begin(), count_.end(), 0);
    grams_ = size >= GRAM ? size - GRAM + 1 : 0;
    hashed_ = 0;
    reached_ = 0;
    next_ = 0;
    oldest_ = 0;
}

uint32_t GramChains::hash(size_t pos) const
{
    static_assert(GRAM == 5, "the hash reads five bytes");
    uint32_t low;
    std::memcpy(&low, block_ + pos, 4);
    uint64_t word = static_cast<uint64_t>(low) | static_cast<uint64_t>(block_[pos + 4]) << 32;
    return static_cast<uint32_t>((word * 0x9E3779B97F4A7C15u) >> (64 - HASH_BITS));
}

// Enters the positions up to pos - 5 that have five bytes, and stops counting
// those out of reach of pos. A search needs no more: the five bytes at offset k
// of a copy longer than n bytes (k up to n - 4) come from a source at least
// n + 1 bytes back (a copy is no longer than its distance), so they start at
// pos - 5 or before. That leaves at most DISTANCE_MAX - 4 positions counted,
// which a count of 16 bits holds.
void GramChains::advance(size_t pos)
{
    // A search skipped many positions (inside a long copy): they are entered a
    // stretch at a time, so that the ring keeps each hash until it is counted out.
    while (reached_ < pos) {
        reached_ = std::min(pos, reached_ + ADVANCE_STRETCH);
        advance_to(reached_);
    }
}

void GramChains::advance_to(size_t pos)
{
    // The hashes a search at pos reads, ahead of the positions entered, in a loop
    // without branches (0 past the last five bytes).
    const size_t ahead = std::min(pos + HASHED_AHEAD, size_);
    const size_t whole = std::min(ahead, grams_);
    for (; hashed_ < whole; ++hashed_)
        hashes_[hashed_ & RING_MASK] = hash(hashed_);
    for (; hashed_ < ahead; ++hashed_)
        hashes_[hashed_ & RING_MASK] = 0;

    const size_t end = std::min(pos >= GRAM ? pos - GRAM + 1 : 0, grams_);
    for (; next_ < end; ++next_) {
        uint32_t h = hashes_[next_ & RING_MASK];
        prev_[next_ & RING_MASK] = head_[h];
        head_[h] = static_cast<int32_t>(next_);
        ++count_[h];
    }
    for (; oldest_ + DISTANCE_MAX < pos && oldest_ < next_; ++oldest_)
        --count_[hashes_[oldest_ & RING_MASK]];
}

size_t GramChains::rarest_offset(size_t pos, size_t span, uint32_t& hash_at, uint32_t& fewest) const
{
    size_t best = 0;
    hash_at = hashes_[pos & RING_MASK];
    fewest = count_[hash_at];
    // One is the source of a copy carried over to pos.
    for (size_t offset = span; offset > 0 && fewest > 1; offset = offset > OFFSET_STEP ? offset - OFFSET_STEP : 0) {
        uint32_t h = hashes_[(pos + offset) & RING_MASK];
        if (count_[h] < fewest) {
            fewest = count_[h];
            best = offset;
            hash_at = h;
        }
    }
    return best;
}

size_t GramChains::common_length(size_t source, size_t pos, size_t reach) const
{
    const uint8_t* a = block_ + source;
    const uint8_t* b = block_ + pos;
    size_t length = 0;
    while (length + 8 <= reach) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        if (x != y)
            break;
        length += 8;
    }
    while (length < reach && a[length] == b[length])
        ++length;
    return length;
}

Copy GramChains::operator()(size_t pos, size_t beat, size_t limit)
{
    advance(pos);
    const uint32_t ahead = hashes_[(pos + PREFETCH_AHEAD) & RING_MASK];
    __builtin_prefetch(&count_[ahead]);
    __builtin_prefetch(&head_[ahead]);
    Copy best;
    best.length = beat;
    if (beat >= limit)
        return {};
    int steps = max_steps_;
    for (;;) {
        // A longer copy has the best.length + 1 bytes at pos: five of them at any
        // offset up to best.length - 4.
        uint32_t h;
        uint32_t count;
        const size_t offset = rarest_offset(pos, best.length + 1 - GRAM, h, count);
        if (count == 0)
            break; // no source in reach has those five bytes
        bool rechoose = false;
        for (int32_t entry = head_[h], next; entry >= 0; entry = next) {
            if (--steps < 0)
                return best.distance == 0 ? Copy{} : best;
            next = prev_[entry & RING_MASK]; // asked for early: it does not wait on the bytes below
            const size_t at = static_cast<size_t>(entry);
            if (at + best.length >= pos + offset)
                continue; // too near for a longer copy
            if (at < offset || pos - (at - offset) > static_cast<size_t>(DISTANCE_MAX))
                break;
            const size_t source = at - offset;
            const size_t distance = pos - source;
            // Not overlapping its own output: no longer than its distance.
            const size_t reach = std::min(limit, distance);
            if (reach <= best.length || block_[source + best.length] != block_[pos + best.length])
                continue;
            const size_t length = common_length(source, pos, reach);
            if (length > best.length) {
                best = {length, distance};
                if (length == limit)
                    return best;
                if (length + 1 - GRAM >= offset + RECHOOSE_AFTER) {
                    rechoose = true;
                    break;
                }
            }
        }
        if (!rechoose)
            break;
    }
    return best.distance == 0 ? Copy{} : best;
}
