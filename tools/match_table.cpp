#include "tools/match_table.h"

#include "archive/compressed_block.h"

#include <divsufsort.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace {

// Exact longest copies: the suffixes of history and piece in sorted order. Those
// that share the longest prefix with a position's suffix are its neighbours in
// that order, so a search walks outwards from it, both ways, while the common
// prefix can still beat what it has.
class SuffixSearch {
public:
    SuffixSearch(const uint8_t* block, size_t size, MatchScratch& scratch)
        : sorted_(scratch.suffixes), ranks_(scratch.ranks), before_(scratch.before), after_(scratch.after),
          size_(size)
    {
        if (size > POSITION_MASK + 1)
            throw std::length_error("piece too large for its suffix array");
        sorted_.resize(size);
        ranks_.resize(size);
        before_.resize(size);
        after_.resize(size);
        // It fails only when its own buckets cannot be allocated.
        if (divsufsort(block, reinterpret_cast<saidx_t*>(sorted_.data()), static_cast<saidx_t>(size)) != 0)
            throw std::bad_alloc();
        for (size_t r = 0; r < size; ++r)
            ranks_[sorted_[r]] = static_cast<uint32_t>(r);
        // The common prefix of the suffixes ranked r - 1 and r goes into the top
        // byte of sorted_[r], beside the position, so that a search walking the
        // order reads one word a step (Kasai's method: one position on, the prefix
        // is at most one byte shorter). The same prefixes are kept by position too
        // (before_, after_), read in order of position where a search starts.
        size_t h = 0;
        after_[sorted_[size - 1]] = 0;
        for (size_t i = 0; i < size; ++i) {
            size_t r = ranks_[i];
            if (r == 0) {
                before_[i] = 0;
                h = 0;
                continue;
            }
            size_t j = sorted_[r - 1] & POSITION_MASK;
            while (i + h < size && j + h < size && block[i + h] == block[j + h])
                ++h;
            uint8_t common = static_cast<uint8_t>(std::min<size_t>(h, 255));
            sorted_[r] = static_cast<uint32_t>(i) | static_cast<uint32_t>(common) << COMMON_SHIFT;
            before_[i] = common;
            after_[j] = common;
            if (h > 0)
                --h;
        }
    }

    // The longest copy at pos of more than beat bytes (at most limit), or none.
    Copy operator()(size_t pos, size_t beat, size_t limit) const
    {
        // No suffix at all shares more than the nearer neighbours do.
        if (std::min<size_t>(std::max(before_[pos], after_[pos]), limit) <= beat)
            return {};
        size_t best = beat;
        size_t best_distance = 0;
        auto consider = [&](size_t common, uint32_t entry) {
            size_t source = entry & POSITION_MASK;
            if (source >= pos || pos - source > static_cast<size_t>(DISTANCE_MAX))
                return;
            // Not overlapping its own output: no longer than its distance.
            size_t length = std::min(common, pos - source);
            if (length > best) {
                best = length;
                best_distance = pos - source;
            }
        };
        size_t rank = ranks_[pos];
        size_t common = limit;
        for (size_t r = rank; r > 0; --r) {
            common = std::min<size_t>(common, sorted_[r] >> COMMON_SHIFT);
            if (common <= best)
                break;
            consider(common, sorted_[r - 1]);
        }
        common = limit;
        for (size_t r = rank + 1; r < size_; ++r) {
            uint32_t entry = sorted_[r];
            common = std::min<size_t>(common, entry >> COMMON_SHIFT);
            if (common <= best)
                break;
            consider(common, entry);
        }
        if (best_distance == 0)
            return {};
        return {best, best_distance};
    }

private:
    static constexpr int COMMON_SHIFT = 24;
    static constexpr uint32_t POSITION_MASK = (uint32_t{1} << COMMON_SHIFT) - 1;

    std::vector<uint32_t>& sorted_; // suffixes in sorted order, then with their common prefix
    std::vector<uint32_t>& ranks_;
    std::vector<uint8_t>& before_;
    std::vector<uint8_t>& after_;
    size_t size_;
};

// The table for block[history, size), with search giving the longest copy that
// beats a length. A copy carried over from the position before (the same source,
// one byte on) is the length to beat, and so is a fill: a copy no longer than
// the fill adds nothing but its shortest length, MATCH_MIN, which the fill lacks.
// With extend_carried, the carried copy is first taken as far as its source
// goes, which spares a search the copies that stopped at MATCH_MAX; a carried
// copy of skip_from bytes or more is then taken as it is, unsearched.
template <class Search>
void fill_table(const uint8_t* block, size_t history, size_t size, Search& search, bool extend_carried,
                size_t skip_from, MatchTable& table)
{
    // Every entry is written below: the buffers kept from the piece before are
    // not cleared first.
    const size_t n = size - history;
    table.length.resize(n);
    table.distance.resize(n);
    table.fill.resize(n);
    uint8_t* const lengths = table.length.data();
    uint32_t* const distances = table.distance.data();
    uint16_t* const fills = table.fill.data();

    // For each byte value, the latest position where five of it start.
    std::array<int64_t, 256> last_five;
    last_five.fill(-1);
    size_t run_start = 0;
    size_t run_end = 0;
    int64_t five_before_run = -1; // last_five of the run's byte before the run began
    // The bytes left in the run of equal bytes at t.
    auto run_at = [&](size_t t) {
        const uint8_t value = block[t];
        if (t >= run_end) {
            run_start = t;
            run_end = t + 1;
            while (run_end < size && block[run_end] == value)
                ++run_end;
            five_before_run = last_five[value];
        }
        const size_t run = run_end - t;
        if (run >= 5)
            last_five[value] = static_cast<int64_t>(t);
        return run;
    };
    for (size_t t = 0; t < history; ++t)
        run_at(t);

    size_t carried = 0;          // the copy at the position before, 0 none
    size_t carried_distance = 0; // and its distance
    for (size_t t = history; t < size; ++t) {
        const size_t run = run_at(t);
        const size_t p = t - history;
        const size_t limit = std::min<size_t>(MATCH_MAX, size - t);
        const size_t fill = run >= static_cast<size_t>(FILL_MIN) ? std::min<size_t>(run, FILL_MAX) : 0;
        size_t length = 0;
        size_t distance = 0;
        if (carried > static_cast<size_t>(MATCH_MIN)) {
            length = carried - 1;
            distance = carried_distance;
            if (extend_carried) {
                const size_t reach = std::min(limit, distance);
                while (length < reach && block[t - distance + length] == block[t + length])
                    ++length;
            }
        }
        size_t beat = std::max({length, fill, static_cast<size_t>(MATCH_MIN - 1)});
        if (beat < limit && length < skip_from) {
            Copy found = search(t, beat, limit);
            if (found.length > beat) {
                length = found.length;
                distance = found.distance;
            }
        }
        if (length < static_cast<size_t>(MATCH_MIN) && fill > 0) {
            // Five of the fill's byte in reach, to copy: inside this run, or the
            // latest of an earlier one (which ends before this run begins).
            if (t - run_start >= 5) {
                length = 5;
                distance = 5;
            } else if (five_before_run >= 0 && t - static_cast<size_t>(five_before_run) <= DISTANCE_MAX) {
                length = 5;
                distance = t - static_cast<size_t>(five_before_run);
            }
        }
        if (length < static_cast<size_t>(MATCH_MIN)) {
            length = 0;
            distance = 0;
        }
        lengths[p] = static_cast<uint8_t>(length);
        distances[p] = static_cast<uint32_t>(distance);
        fills[p] = static_cast<uint16_t>(fill);
        carried = length;
        carried_distance = distance;
    }
}

} // namespace

void find_matches(const uint8_t* data, size_t history, size_t start, size_t end, MatchScratch& scratch,
                  MatchTable& table)
{
    const uint8_t* block = data + history;
    const size_t size = end - history;
    SuffixSearch search(block, size, scratch);
    fill_table(block, start - history, size, search, false, SIZE_MAX, table);
}

void find_matches_on_chains(const uint8_t* data, size_t history, size_t start, size_t end, int max_steps,
                            size_t skip_from, GramChains& chains, MatchTable& table)
{
    const uint8_t* block = data + history;
    const size_t size = end - history;
    chains.restart(block, size, max_steps);
    fill_table(block, start - history, size, chains, true, skip_from, table);
}
