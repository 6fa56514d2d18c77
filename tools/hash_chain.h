// Hash chains over the last 64 KiB of input: the match finder of the lazy levels.
#pragma once

#include "archive/compressed_block.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct MatchCandidate {
    size_t length = 0;
    size_t distance = 0; // 0 for a fill run
};

// Hash chains: head holds the latest position of each hash of a position's first
// bytes, prev (a ring larger than the window) the position before it with the
// same hash. Positions are entered in order with insert_up_to; a search looks
// only at positions entered before it.
class HashChains {
public:
    HashChains() : head_(HASH_SIZE, -1), prev_(RING_SIZE, -1) {}

    // Forgets every position and starts over on data[0, size), entering positions
    // from start on (the bytes before start are never looked at).
    void restart(const uint8_t* data, size_t size, size_t start = 0)
    {
        data_ = data;
        size_ = size;
        next_ = start;
        std::fill(head_.begin(), head_.end(), -1);
    }

    // Enters every position before end into the chains.
    void insert_up_to(size_t end)
    {
        size_t last = size_ >= HASHED ? size_ - HASHED + 1 : 0;
        end = std::min(end, last);
        for (; next_ < end; ++next_) {
            uint32_t h = hash(next_);
            prev_[next_ & RING_MASK] = head_[h];
            head_[h] = static_cast<int32_t>(next_);
        }
    }

    // The longest copy at pos of more than `beat` bytes and at most `limit` (never
    // past the end), among the first max_chain candidates and stopping at the first
    // of nice_length bytes; length 0 when the chains hold none.
    MatchCandidate longest_match(size_t pos, size_t beat, size_t limit, int max_chain, size_t nice_length) const
    {
        MatchCandidate best;
        best.length = beat;
        limit = std::min(limit, size_ - pos);
        if (pos + HASHED > size_ || beat >= limit)
            return {};
        int chain = max_chain;
        for (int32_t candidate = head_[hash(pos)]; candidate >= 0 && chain-- > 0;
             candidate = prev_[candidate & RING_MASK]) {
            size_t distance = pos - static_cast<size_t>(candidate);
            if (distance > static_cast<size_t>(DISTANCE_MAX))
                break;
            // A copy must not overlap the bytes it produces: it is at most distance long.
            size_t reach = std::min(limit, distance);
            if (reach <= best.length || reach < static_cast<size_t>(MATCH_MIN))
                continue;
            const uint8_t* source = data_ + candidate;
            const uint8_t* here = data_ + pos;
            if (source[best.length] != here[best.length])
                continue;
            size_t length = 0;
            while (length < reach && source[length] == here[length])
                ++length;
            if (length > best.length && length >= static_cast<size_t>(MATCH_MIN)) {
                best.length = length;
                best.distance = distance;
                if (length >= nice_length || length == limit)
                    break;
            }
        }
        if (best.distance == 0)
            return {};
        return best;
    }

private:
    static constexpr int HASH_BITS = 16;
    static constexpr size_t HASH_SIZE = size_t{1} << HASH_BITS;
    static constexpr size_t RING_SIZE = size_t{1} << 17; // more than DISTANCE_MAX
    static constexpr size_t RING_MASK = RING_SIZE - 1;
    // Bytes a hash reads: as many as the shortest copy, so that a chain holds few
    // positions that share fewer (on the benchmark corpus, 4 bytes gave 0.2% to
    // 1.6% larger blocks at the same number of candidates).
    static constexpr size_t HASHED = MATCH_MIN;

    uint32_t hash(size_t pos) const
    {
        static_assert(HASHED == 5, "the hash reads five bytes");
        const uint8_t* p = data_ + pos;
        uint64_t word = static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 8 |
                        static_cast<uint64_t>(p[2]) << 16 | static_cast<uint64_t>(p[3]) << 24 |
                        static_cast<uint64_t>(p[4]) << 32;
        return static_cast<uint32_t>((word * 0x9E3779B97F4A7C15u) >> (64 - HASH_BITS));
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    std::vector<int32_t> head_;
    std::vector<int32_t> prev_;
    size_t next_ = 0;
};
