#include "tools/compressor.h"

#include "archive/compressed_block.h"

#include <algorithm>
#include <stdexcept>

// The tuning of every level, in one place.
const CompressionLevel COMPRESSION_LEVELS[] = {
    // name       max_chain  nice_length  lazy
    {"fastest", 4, 16, 0},
    {"fast", 16, 32, 0},
    {"normal", 32, 64, 1},
    {"good", 128, MATCH_MAX, 1},
    {"better", 1024, MATCH_MAX, 2},
    {"best", 8192, MATCH_MAX, 2},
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

// Hash chains over the window: head holds the latest position of each hash, prev
// (a ring larger than the window) the position before it with the same hash.
class MatchFinder {
public:
    MatchFinder(const uint8_t* data, size_t size, const CompressionLevel& level)
        : data_(data), size_(size), level_(level), head_(HASH_SIZE, -1), prev_(RING_SIZE, -1)
    {
    }

    struct Candidate {
        size_t length = 0;
        size_t distance = 0; // 0 for a fill run
    };

    // The longest token that can start at pos: a fill run or a match, whichever
    // covers more (both cost three bytes). Positions before pos must be inserted.
    Candidate best_at(size_t pos)
    {
        Candidate best;
        size_t run = run_length(pos);
        if (run >= static_cast<size_t>(FILL_MIN))
            best.length = run;
        if (best.length >= static_cast<size_t>(level_.nice_length) || pos + 4 > size_)
            return best;

        size_t limit = std::min<size_t>(MATCH_MAX, size_ - pos);
        int chain = level_.max_chain;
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
                if (length >= static_cast<size_t>(level_.nice_length) || length == limit)
                    break;
            }
        }
        return best;
    }

    // Enters every position before end into the chains.
    void insert_up_to(size_t end)
    {
        size_t last = size_ >= 4 ? size_ - 3 : 0; // a hash reads four bytes
        end = std::min(end, last);
        for (; next_ < end; ++next_) {
            uint32_t h = hash(next_);
            prev_[next_ & RING_MASK] = head_[h];
            head_[h] = static_cast<int32_t>(next_);
        }
    }

private:
    static constexpr int HASH_BITS = 16;
    static constexpr size_t HASH_SIZE = size_t{1} << HASH_BITS;
    static constexpr size_t RING_SIZE = size_t{1} << 17; // more than DISTANCE_MAX
    static constexpr size_t RING_MASK = RING_SIZE - 1;

    uint32_t hash(size_t pos) const
    {
        const uint8_t* p = data_ + pos;
        uint32_t word = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                        static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        return (word * 2654435761u) >> (32 - HASH_BITS);
    }

    size_t run_length(size_t pos) const
    {
        size_t end = std::min(size_, pos + FILL_MAX);
        size_t i = pos + 1;
        while (i < end && data_[i] == data_[pos])
            ++i;
        return i - pos;
    }

    const uint8_t* data_;
    size_t size_;
    const CompressionLevel& level_;
    std::vector<int32_t> head_;
    std::vector<int32_t> prev_;
    size_t next_ = 0;
};

} // namespace

std::vector<Token> parse_block(const uint8_t* data, size_t size, int level_number, ParseProgress* progress)
{
    if (size > MAX_INPUT)
        throw std::length_error("input too large for one compressed block");
    const CompressionLevel& level = compression_level(level_number);
    std::vector<Token> tokens;
    if (size == 0)
        return tokens;

    MatchFinder finder(data, size, level);
    size_t literal_start = 0;
    size_t pos = 0;
    const size_t progress_step = size_t(1) << 20;
    size_t next_report = progress_step;
    while (pos < size) {
        if (progress && pos >= next_report) {
            progress->parsed(pos);
            next_report = pos + progress_step;
        }
        finder.insert_up_to(pos);
        MatchFinder::Candidate best = finder.best_at(pos);
        if (best.length == 0) {
            ++pos;
            continue;
        }
        // Lazy matching: a longer token one or two bytes on is worth the literals
        // it leaves behind.
        for (int step = 1; step <= level.lazy && best.length < static_cast<size_t>(level.nice_length);) {
            if (pos + step >= size)
                break;
            finder.insert_up_to(pos + step);
            MatchFinder::Candidate later = finder.best_at(pos + step);
            if (later.length > best.length + static_cast<size_t>(step - 1)) {
                pos += step;
                best = later;
                step = 1;
            } else {
                ++step;
            }
        }
        if (pos > literal_start)
            tokens.push_back({TokenKind::literals, static_cast<uint32_t>(pos - literal_start), 0, 0});
        if (best.distance == 0)
            tokens.push_back({TokenKind::fill, static_cast<uint32_t>(best.length), 0, data[pos]});
        else
            tokens.push_back({TokenKind::match, static_cast<uint32_t>(best.length),
                              static_cast<uint32_t>(best.distance), 0});
        pos += best.length;
        literal_start = pos;
    }
    if (size > literal_start)
        tokens.push_back({TokenKind::literals, static_cast<uint32_t>(size - literal_start), 0, 0});
    if (progress)
        progress->parsed(size);
    return tokens;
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

} // namespace

std::vector<uint8_t> encode_tokens(const std::vector<Token>& tokens, const uint8_t* data)
{
    std::vector<uint8_t> out = {
        static_cast<uint8_t>(COMPRESSED_MAGIC), static_cast<uint8_t>(COMPRESSED_MAGIC >> 8),
        static_cast<uint8_t>(COMPRESSED_MAGIC >> 16), static_cast<uint8_t>(COMPRESSED_MAGIC >> 24)};
    const uint8_t* input = data;
    for (const Token& token : tokens) {
        switch (token.kind) {
        case TokenKind::literals:
            put_literals(out, input, token.length);
            break;
        case TokenKind::fill:
            if (token.length < static_cast<uint32_t>(FILL_MIN) || token.length > static_cast<uint32_t>(FILL_MAX))
                throw std::invalid_argument("fill run length out of range");
            out.push_back(0x80);
            out.push_back(token.value);
            out.push_back(static_cast<uint8_t>(token.length - FILL_MIN));
            break;
        case TokenKind::match:
            if (token.length < static_cast<uint32_t>(MATCH_MIN) || token.length > static_cast<uint32_t>(MATCH_MAX) ||
                token.distance < token.length || token.distance > static_cast<uint32_t>(DISTANCE_MAX))
                throw std::invalid_argument("back-reference out of range or overlapping");
            out.push_back(static_cast<uint8_t>(4 - static_cast<int>(token.length)));
            put_u16(out, token.distance - DISTANCE_MIN);
            break;
        }
        input += token.length;
    }
    // A block of the magic alone (or with one more byte) would not count as compressed.
    if (out.size() == static_cast<size_t>(COMPRESSED_MAGIC_SIZE))
        put_long_literal(out, nullptr, 0);
    return out;
}

std::vector<uint8_t> compress_block(const uint8_t* data, size_t size, int level, ParseProgress* progress)
{
    return encode_tokens(parse_block(data, size, level, progress), data);
}
