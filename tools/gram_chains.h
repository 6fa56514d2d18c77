// The match finder of the default level and the one above it: hash chains of
// every five bytes over the 64 KiB before a position, with a count of the
// positions of each hash in that window. A copy longer than n bytes has, at each
// offset k up to n - 4, the same five bytes as its source at k; a search
// therefore walks the chain of whichever of those five is rarest, and that chain,
// walked to its end, holds every source of such a copy. Searched to the end, on
// the benchmark corpus, that is 2.5 candidates a position on average, where the
// chains of the first five bytes hold thousands in the debugging records (runs
// of zeros with a few other bytes between them) and their longest copy is often
// thousands of candidates deep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Copy {
    size_t length = 0;
    size_t distance = 0; // 0: none
};

class GramChains {
public:
    GramChains();

    // Starts over on block[0, size), every position a source for those after it;
    // a search looks at no more than max_steps candidates.
    void restart(const uint8_t* block, size_t size, int max_steps);

    // The longest copy at pos of more than beat bytes (at least MATCH_MIN - 1) and
    // at most limit, which does not reach past the block's end; none when the
    // candidates searched hold none. Positions are asked for in increasing order.
    Copy operator()(size_t pos, size_t beat, size_t limit);

private:
    void advance(size_t pos);
    void advance_to(size_t pos);
    // The offset, up to span, whose five bytes at pos have the fewest positions
    // in reach (their hash and count set too).
    size_t rarest_offset(size_t pos, size_t span, uint32_t& hash_at, uint32_t& fewest) const;
    size_t common_length(size_t source, size_t pos, size_t reach) const;
    uint32_t hash(size_t pos) const;

    const uint8_t* block_ = nullptr;
    size_t size_ = 0;
    int max_steps_ = 0;
    std::vector<int32_t> head_;   // by hash: the latest position entered, -1 none
    std::vector<int32_t> prev_;   // ring by position: the one before it with its hash
    std::vector<uint16_t> count_; // by hash: positions entered and still in reach
    std::vector<uint32_t> hashes_; // ring by position: the hash of the five bytes there (0 past the last)
    size_t grams_ = 0;  // positions with five bytes
    size_t hashed_ = 0; // positions before it have their hash in hashes_
    size_t reached_ = 0; // the position advanced to last
    size_t next_ = 0;   // positions before it are entered
    size_t oldest_ = 0; // positions from it on are counted
};
