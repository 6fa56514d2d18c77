// The cheapest token sequence for a piece of input, given what can start at each
// position: a shortest path over positions, where an edge is a literal token, a
// fill or a copy, weighed in the bytes the encoder writes for it.
#pragma once

#include "tools/compressor.h"
#include "tools/match_table.h"

#include <cstdint>
#include <vector>

// A start kept in a window of the parse, with the value it is compared by.
struct WindowEntry {
    uint32_t value;
    uint32_t pos;
};

// Buffers the parse keeps from piece to piece.
struct PathScratch {
    std::vector<uint32_t> cost; // cost[k]: the fewest bytes that write the first k
    std::vector<uint32_t> step; // the last token of that way: its kind and start
    std::vector<WindowEntry> queue; // the windows' rings
};

// The tokens of least total price that write piece[0, n), n the table's size,
// appended to out in order (literal tokens next to each other are not joined).
void shortest_path(const uint8_t* piece, const MatchTable& table, PathScratch& scratch, std::vector<Token>& out);
