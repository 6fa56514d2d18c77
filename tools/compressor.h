// The builder's side of the compressed block (byte layout in archive/FORMAT.md,
// constants in archive/compressed_block.h). The fast levels take the longest
// token found on hash chains, with lazy matching. The others choose the cheapest
// token sequence as a shortest path over positions: the highest through every
// copy in reach (the optimal parse), the default and the one above it through
// the copies that a bounded search of hash chains finds (tools/gram_chains.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class Parse {
    lazy,       // the longest token found at each position, or one a little further on
    chain_path, // the cheapest token sequence over the copies found on gram chains
    optimal,    // the cheapest token sequence of all: the format's optimum
};

// One row of the level table: how the tokens are chosen and how hard the match
// finder works.
struct CompressionLevel {
    const char* name;
    int max_chain;   // lazy, chain_path: candidates tried per position
    int nice_length; // lazy: a match this long ends the search at once; chain_path: a copy
                     // carried over from the position before is not searched beyond once
                     // this long
    int lazy;        // lazy: positions ahead tried before a match is taken (0, 1 or 2)
    bool earlier_next; // lazy: a token may end a byte early for a next one that reaches further
    Parse parse;
};

// Levels 1 to COMPRESSION_LEVEL_COUNT; other numbers are clamped to that range.
extern const CompressionLevel COMPRESSION_LEVELS[];
extern const int COMPRESSION_LEVEL_COUNT;
constexpr int DEFAULT_COMPRESSION_LEVEL = 4;
const CompressionLevel& compression_level(int level);

enum class TokenKind { literals, fill, match };

// One step of a parse. Literals stand for a whole run of input bytes, however
// many literal tokens it takes to write them; fill repeats `value` `length` times;
// match copies `length` bytes from `distance` back.
struct Token {
    TokenKind kind;
    uint32_t length;
    uint32_t distance; // match only
    uint8_t value;     // fill only
};

// The bytes a run of n literal bytes costs written the cheapest way: control
// bytes of short runs (1 + up to 127 bytes) or long runs (3 + up to 65535 bytes).
size_t literals_price(size_t n);
// The bytes a token costs in the block.
size_t token_price(const Token& token);
// The size of the block encode_tokens writes for these tokens: the magic plus the
// tokens' prices, or plus the empty long literal when the tokens write nothing.
size_t block_price(const std::vector<Token>& tokens);

// Told now and then how far a parse has come (bytes of input behind it), so that
// a caller can show progress; a parse never depends on what the listener does.
class ParseProgress {
public:
    virtual void parsed(size_t bytes_done) = 0;

protected:
    ~ParseProgress() = default;
};

// The tokens the encoder chooses for the input at the given level.
std::vector<Token> parse_block(const uint8_t* data, size_t size, int level, ParseProgress* progress = nullptr);

// Writes a complete block (magic, then the tokens); literals are taken from data
// in order. An empty token list still gives a valid block: the magic and a long
// literal of length 0 (00 00 00), because a block of 5 bytes or fewer would not
// count as compressed.
std::vector<uint8_t> encode_tokens(const std::vector<Token>& tokens, const uint8_t* data);

// parse_block then encode_tokens. parse_block throws std::length_error for inputs
// above 0x7F000000 bytes, which the reader's 32-bit positions cannot express.
std::vector<uint8_t> compress_block(const uint8_t* data, size_t size, int level = DEFAULT_COMPRESSION_LEVEL,
                                    ParseProgress* progress = nullptr);
