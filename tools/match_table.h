// For every position of a piece of input, the longest copy and the longest fill
// that can start there: what the shortest-path parse chooses its tokens from.
#pragma once

#include "tools/gram_chains.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Position p of the piece can start a copy of any length from MATCH_MIN to
// length[p] (0: none) from distance[p] back, and a fill of any length from
// FILL_MIN to fill[p] (0: none). A copy of length L at p means one of L - 1 at
// p + 1 (the same source, one byte on), and so does a fill: length[p + 1] >=
// length[p] - 1 whenever length[p] > MATCH_MIN. The parse relies on that.
struct MatchTable {
    std::vector<uint8_t> length;
    std::vector<uint32_t> distance;
    std::vector<uint16_t> fill;
};

// Buffers kept from piece to piece (fresh memory costs a page fault per 4 KiB,
// so a thread reuses them).
struct MatchScratch {
    std::vector<uint32_t> suffixes; // suffix array of history and piece
    std::vector<uint32_t> ranks;    // its inverse
    std::vector<uint8_t> before;   // by position: common prefix with the suffix ranked before
    std::vector<uint8_t> after;    // by position: common prefix with the suffix ranked after
};

// Fills the table for the piece data[start, end), whose copies may reach back
// into data[history, start), from the suffix array of data[history, end). Exact:
// no copy or fill in reach is longer than the table says, except copies no
// longer than the fill at the same position, which the table may shorten (the
// fill already covers those lengths).
void find_matches(const uint8_t* data, size_t history, size_t start, size_t end, MatchScratch& scratch,
                  MatchTable& table);

// The same table from hash chains searched for at most max_steps candidates a
// position, a copy carried over from the position before unsearched once it is
// skip_from bytes long: exact while no search runs out of steps and nothing is
// skipped (those only shorten copies, never make one that cannot be).
void find_matches_on_chains(const uint8_t* data, size_t history, size_t start, size_t end, int max_steps,
                            size_t skip_from, GramChains& chains, MatchTable& table);
