// Every level cuts its input into pieces of PARSE_PIECE_SIZE bytes and parses
// each with the DISTANCE_MAX bytes before it as history, on as many threads as
// asked. The pieces do not depend on the number of threads, and so neither do
// the tokens.
#pragma once

#include "tools/compressor.h"
#include "tools/token_sink.h"

#include <cstddef>

// Cutting costs a few bytes a piece (no token crosses a piece's start, though
// copies reach into the history): on the benchmark corpus the optimal level's
// 68 pieces cost 105 bytes (0.0003%) over one whole parse. A thread's buffers
// for a piece of 1 MiB take about 30 MB.
constexpr size_t PARSE_PIECE_SIZE = size_t{1} << 20;

// The number of threads parse_block uses: one per core, at most
// MAX_PARSE_THREADS, so that the buffers of a many-core machine stay a bounded
// amount beside the input (8 x 30 MB) and its memory, not the input's size,
// does not decide whether a build fits. The output is the same for any number.
constexpr unsigned MAX_PARSE_THREADS = 8;
unsigned parse_threads();

// Hands sink the tokens of the level's parse in order, telling progress (when
// given) after each piece, from the calling thread.
void parse_in_pieces(const uint8_t* data, size_t size, const CompressionLevel& level, unsigned threads,
                     TokenSink& sink, ParseProgress* progress);
