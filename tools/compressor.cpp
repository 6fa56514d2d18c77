#include "tools/compressor.h"

#include "archive/compressed_block.h"
#include "tools/piece_parse.h"
#include "tools/token_sink.h"

#include <algorithm>
#include <stdexcept>

// The tuning of every level, in one place.
const CompressionLevel COMPRESSION_LEVELS[] = {
    // name       max_chain  nice_length  lazy  earlier_next  parse
    {"fastest", 4, 16, 0, false, Parse::lazy},
    {"fast", 16, 32, 0, false, Parse::lazy},
    {"normal", 32, 64, 1, true, Parse::lazy},
    {"good", 48, 12, 0, false, Parse::chain_path},
    {"better", 256, 64, 0, false, Parse::chain_path},
    {"optimal", 0, MATCH_MAX, 0, false, Parse::optimal},
};
const int COMPRESSION_LEVEL_COUNT = sizeof COMPRESSION_LEVELS / sizeof COMPRESSION_LEVELS[0];

const CompressionLevel& compression_level(int level)
{
    level = std::clamp(level, 1, COMPRESSION_LEVEL_COUNT);
    return COMPRESSION_LEVELS[level - 1];
}

namespace {

constexpr size_t SHORT_LITERAL_COST = 1; // control byte
constexpr size_t LONG_LITERAL_COST = 3;  // control byte and 16-bit count
constexpr size_t FILL_COST = 3;          // control byte, value, count
constexpr size_t MATCH_COST = 3;         // control byte and 16-bit distance

// The reader keeps block positions and output sizes in 32 bits (with some room).
constexpr size_t MAX_INPUT = 0x7F000000;

size_t ceil_div(size_t a, size_t b)
{
    return (a + b - 1) / b;
}

// Control bytes for a tail of at most 65535 literals: short runs while that takes
// fewer than three of them, else one long run.
size_t literal_tail_overhead(size_t n)
{
    return std::min(ceil_div(n, SHORT_LITERAL_MAX) * SHORT_LITERAL_COST, LONG_LITERAL_COST);
}

} // namespace

size_t literals_price(size_t n)
{
    // Whole long runs first: a long run of 65535 bytes costs 3 control bytes where
    // short runs would cost 517.
    size_t whole = n / LONG_LITERAL_MAX;
    size_t tail = n % LONG_LITERAL_MAX;
    return n + whole * LONG_LITERAL_COST + literal_tail_overhead(tail);
}

size_t token_price(const Token& token)
{
    switch (token.kind) {
    case TokenKind::literals:
        return literals_price(token.length);
    case TokenKind::fill:
        return FILL_COST;
    case TokenKind::match:
        return MATCH_COST;
    }
    return 0;
}

size_t block_price(const std::vector<Token>& tokens)
{
    size_t sum = 0;
    for (const Token& token : tokens)
        sum += token_price(token);
    // Nothing to say still takes one empty long literal (see encode_tokens).
    return COMPRESSED_MAGIC_SIZE + (sum == 0 ? LONG_LITERAL_COST : sum);
}

namespace {

// Refuses what the reader's 32-bit positions cannot express.
void check_input_size(size_t size)
{
    if (size > MAX_INPUT)
        throw std::length_error("input too large for one compressed block");
}

// Hands sink the level's tokens for the whole input.
void parse_into(const uint8_t* data, size_t size, int level_number, TokenSink& sink, ParseProgress* progress)
{
    check_input_size(size);
    const CompressionLevel& level = compression_level(level_number);
    if (size == 0)
        return;
    parse_in_pieces(data, size, level, parse_threads(), sink, progress);
}

} // namespace

std::vector<Token> parse_block(const uint8_t* data, size_t size, int level_number, ParseProgress* progress)
{
    TokenList list;
    parse_into(data, size, level_number, list, progress);
    return std::move(list.tokens);
}

namespace {

void put_u16(std::vector<uint8_t>& out, size_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put_short_literal(std::vector<uint8_t>& out, const uint8_t* bytes, size_t n)
{
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), bytes, bytes + n);
}

void put_long_literal(std::vector<uint8_t>& out, const uint8_t* bytes, size_t n)
{
    out.push_back(static_cast<uint8_t>(LONG_LITERAL_CONTROL));
    put_u16(out, n);
    out.insert(out.end(), bytes, bytes + n);
}

// The same choices literals_price counts: whole long runs, then the tail in short
// runs while that takes fewer than three of them.
void put_literals(std::vector<uint8_t>& out, const uint8_t* bytes, size_t n)
{
    while (n >= static_cast<size_t>(LONG_LITERAL_MAX)) {
        put_long_literal(out, bytes, LONG_LITERAL_MAX);
        bytes += LONG_LITERAL_MAX;
        n -= LONG_LITERAL_MAX;
    }
    if (n == 0)
        return;
    if (ceil_div(n, SHORT_LITERAL_MAX) * SHORT_LITERAL_COST < LONG_LITERAL_COST) {
        while (n > 0) {
            size_t part = std::min<size_t>(n, SHORT_LITERAL_MAX);
            put_short_literal(out, bytes, part);
            bytes += part;
            n -= part;
        }
    } else {
        put_long_literal(out, bytes, n);
    }
}

// Writes tokens into a block as they come; literals are taken from data in order.
class BlockWriter final : public TokenSink {
public:
    explicit BlockWriter(const uint8_t* data) : input_(data)
    {
        out_ = {static_cast<uint8_t>(COMPRESSED_MAGIC), static_cast<uint8_t>(COMPRESSED_MAGIC >> 8),
                static_cast<uint8_t>(COMPRESSED_MAGIC >> 16), static_cast<uint8_t>(COMPRESSED_MAGIC >> 24)};
    }

    // Room for the block of an input of this size even when nothing in it repeats;
    // pages never written are never given memory, and the block is never copied.
    void reserve_for(size_t size) { out_.reserve(COMPRESSED_MAGIC_SIZE + literals_price(size)); }

    void put(const Token& token) override
    {
        switch (token.kind) {
        case TokenKind::literals:
            put_literals(out_, input_, token.length);
            break;
        case TokenKind::fill:
            if (token.length < static_cast<uint32_t>(FILL_MIN) || token.length > static_cast<uint32_t>(FILL_MAX))
                throw std::invalid_argument("fill run length out of range");
            out_.push_back(0x80);
            out_.push_back(token.value);
            out_.push_back(static_cast<uint8_t>(token.length - FILL_MIN));
            break;
        case TokenKind::match:
            if (token.length < static_cast<uint32_t>(MATCH_MIN) || token.length > static_cast<uint32_t>(MATCH_MAX) ||
                token.distance < token.length || token.distance > static_cast<uint32_t>(DISTANCE_MAX))
                throw std::invalid_argument("back-reference out of range or overlapping");
            out_.push_back(static_cast<uint8_t>(4 - static_cast<int>(token.length)));
            put_u16(out_, token.distance - DISTANCE_MIN);
            break;
        }
        input_ += token.length;
    }

    std::vector<uint8_t> finish()
    {
        // A block of the magic alone (or with one more byte) would not count as compressed.
        if (out_.size() == static_cast<size_t>(COMPRESSED_MAGIC_SIZE))
            put_long_literal(out_, nullptr, 0);
        return std::move(out_);
    }

private:
    const uint8_t* input_;
    std::vector<uint8_t> out_;
};

} // namespace

std::vector<uint8_t> encode_tokens(const std::vector<Token>& tokens, const uint8_t* data)
{
    BlockWriter writer(data);
    for (const Token& token : tokens)
        writer.put(token);
    return writer.finish();
}

std::vector<uint8_t> compress_block(const uint8_t* data, size_t size, int level, ParseProgress* progress)
{
    // The tokens go into the block as they come, never held all at once.
    BlockWriter writer(data);
    check_input_size(size);
    writer.reserve_for(size);
    parse_into(data, size, level, writer, progress);
    return writer.finish();
}
