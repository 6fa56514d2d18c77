// The fast levels' parse: the longest token found on hash chains at each
// position, or a longer one a position or two further on (lazy matching).
#pragma once

#include "tools/compressor.h"
#include "tools/hash_chain.h"

#include <vector>

// Appends to out the tokens for data[start, end), whose copies may reach back
// into data[history, start). chains is the caller's, reused from piece to piece.
void lazy_parse(const uint8_t* data, size_t history, size_t start, size_t end, const CompressionLevel& level,
                HashChains& chains, std::vector<Token>& out);
