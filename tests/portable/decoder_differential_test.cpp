// The token decoder (archive/token_decoder.cpp, a fast loop with over-long
// copies and a careful loop near the windows' ends) held against the reference
// decoder of decode_outcome.h, which follows the format one byte at a time: on
// random token streams, on blocks of realistic data compressed by a small
// compressor written here, on the decoder's corpus, on damaged copies of all of
// them and on random bytes. Every block is decoded in memory (decompress_block)
// and streamed through windows of many shapes, the input split at every kind of
// boundary; output and fault (kind and numbers) must be the reference's.
#include "tests/portable/decode_outcome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes MAGIC = {0xA0, 0x2B, 0xC7, 0x9E};

// A small generator with the same numbers on every platform (the standard
// library's distributions may differ).
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo..hi, both included.
    int64_t between(int64_t lo, int64_t hi) { return lo + static_cast<int64_t>(next() % uint64_t(hi - lo + 1)); }
    bool chance(int percent) { return between(1, 100) <= percent; }
    uint8_t byte() { return static_cast<uint8_t>(next()); }

private:
    uint64_t state_;
};

void put_copy(Bytes& block, int64_t count, int64_t distance)
{
    block.push_back(static_cast<uint8_t>(4 - count));
    block.push_back(static_cast<uint8_t>(distance - 4));
    block.push_back(static_cast<uint8_t>((distance - 4) >> 8));
}

void put_fill(Bytes& block, uint8_t value, int64_t count)
{
    block.push_back(0x80);
    block.push_back(value);
    block.push_back(static_cast<uint8_t>(count - 6));
}

// n literal bytes from data as short literals, or as one long literal.
void put_literals(Bytes& block, const uint8_t* data, int64_t n, bool as_long)
{
    if (as_long) {
        block.push_back(0);
        block.push_back(static_cast<uint8_t>(n));
        block.push_back(static_cast<uint8_t>(n >> 8));
        block.insert(block.end(), data, data + n);
        return;
    }
    while (n > 0) {
        int64_t k = n < SHORT_LITERAL_MAX ? n : SHORT_LITERAL_MAX;
        block.push_back(static_cast<uint8_t>(k));
        block.insert(block.end(), data, data + k);
        data += k;
        n -= k;
    }
}

// A stream of tokens of every kind and size, about output_size bytes of output;
// copies take distances at the edges (equal to their length, the whole output,
// the farthest) as well as anywhere between. With faults, some copies break the
// rules by one.
Bytes random_tokens(Random& random, int64_t output_size, bool faults)
{
    Bytes block = MAGIC;
    int64_t out = 0;
    while (out < output_size) {
        const int64_t kind = random.between(0, 99);
        if (kind < 35 || out < 5) {
            Bytes data(static_cast<size_t>(random.chance(80) ? random.between(1, 12) : random.between(1, 127)));
            for (uint8_t& b : data)
                b = random.byte();
            put_literals(block, data.data(), static_cast<int64_t>(data.size()), false);
            out += static_cast<int64_t>(data.size());
        } else if (kind < 38) {
            const int64_t n = random.chance(30)   ? 0
                              : random.chance(80) ? random.between(1, 400)
                                                  : random.between(1, 65535);
            Bytes data(static_cast<size_t>(n));
            for (uint8_t& b : data)
                b = random.byte();
            put_literals(block, data.data(), n, true);
            out += n;
        } else if (kind < 43) {
            const int64_t count = random.chance(50) ? random.between(6, 40) : random.between(6, FILL_MAX);
            put_fill(block, random.byte(), count);
            out += count;
        } else {
            const int64_t reach = out < DISTANCE_MAX ? out : DISTANCE_MAX;
            int64_t count = random.chance(70) ? random.between(MATCH_MIN, 20) : random.between(MATCH_MIN, MATCH_MAX);
            if (count > reach)
                count = reach;
            int64_t distance;
            switch (random.between(0, 5)) {
            case 0: distance = count; break;
            case 1: distance = reach; break;
            case 2: distance = random.between(count, count + 40 < reach ? count + 40 : reach); break;
            default: distance = random.between(count, reach); break;
            }
            if (faults && random.chance(2)) {
                // One past the output's start, or one into the copy's own bytes.
                if (random.chance(50) && reach + 1 <= DISTANCE_MAX)
                    distance = reach + 1;
                else if (count > MATCH_MIN && count - 1 >= DISTANCE_MIN)
                    distance = count - 1;
            }
            put_copy(block, count, distance);
            out += count;
        }
    }
    if (faults && random.chance(20))
        block.resize(block.size() - static_cast<size_t>(random.between(1, 3))); // cut the last token
    return block;
}

// Data with the texture of an installer's files: text made of words, records
// with repeated fields and counters, runs of one byte, stretches of noise, and
// pieces repeated from up to the farthest distance back.
Bytes realistic_data(Random& random, int64_t size)
{
    static const char* const words[] = {"the ",   "file ",    "setup ",   "Windows ", "install ", "of ",
                                        "and ",   "licence ", "program ", "to ",      "\r\n",     "GNU ",
                                        "shall ", "copy ",    "source ",  "version ", "any ",     "without "};
    Bytes data;
    while (static_cast<int64_t>(data.size()) < size) {
        switch (random.between(0, 5)) {
        case 0:
        case 1:
            for (int64_t i = random.between(5, 200); i > 0; --i) {
                const std::string word = words[random.between(0, sizeof words / sizeof words[0] - 1)];
                data.insert(data.end(), word.begin(), word.end());
            }
            break;
        case 2: {
            const uint32_t base = static_cast<uint32_t>(random.next());
            for (int64_t i = random.between(4, 100); i > 0; --i) {
                const uint32_t fields[4] = {base, static_cast<uint32_t>(i), 0, base + static_cast<uint32_t>(i) * 16};
                for (uint32_t field : fields)
                    for (int k = 0; k < 4; ++k)
                        data.push_back(static_cast<uint8_t>(field >> (8 * k)));
            }
            break;
        }
        case 3:
            data.insert(data.end(), static_cast<size_t>(random.between(1, 700)), random.chance(70) ? 0 : random.byte());
            break;
        case 4:
            for (int64_t i = random.between(1, 300); i > 0; --i)
                data.push_back(random.byte());
            break;
        default:
            if (data.size() > 1000) {
                const int64_t back = random.chance(30) ? random.between(DISTANCE_MAX - 200, DISTANCE_MAX)
                                                       : random.between(100, DISTANCE_MAX);
                const int64_t from = static_cast<int64_t>(data.size()) - (back < static_cast<int64_t>(data.size())
                                                                                ? back
                                                                                : static_cast<int64_t>(data.size()));
                const int64_t n = random.between(5, 600);
                for (int64_t i = 0; i < n; ++i)
                    data.push_back(data[static_cast<size_t>(from + i)]);
            }
            break;
        }
    }
    data.resize(static_cast<size_t>(size));
    return data;
}

// A greedy compressor: hash of 4 bytes, the latest position for each, the longest
// copy there; runs of one byte as fills; literal runs as short literals, or as a
// long literal when long_literals says so for runs past 127 bytes.
Bytes compress(const Bytes& data, bool long_literals)
{
    Bytes block = MAGIC;
    const int64_t n = static_cast<int64_t>(data.size());
    std::vector<int64_t> latest(1 << 14, -1);
    int64_t literal_start = 0;
    auto flush = [&](int64_t end) {
        const int64_t run = end - literal_start;
        if (run > 0)
            put_literals(block, data.data() + literal_start, run, long_literals && run > SHORT_LITERAL_MAX);
        literal_start = end;
    };
    int64_t i = 0;
    while (i + 4 <= n) {
        int64_t run = 1;
        while (i + run < n && run < FILL_MAX && data[static_cast<size_t>(i + run)] == data[static_cast<size_t>(i)])
            ++run;
        if (run >= FILL_MIN) {
            flush(i);
            put_fill(block, data[static_cast<size_t>(i)], run);
            i += run;
            literal_start = i;
            continue;
        }
        const uint32_t word = data[static_cast<size_t>(i)] | data[static_cast<size_t>(i + 1)] << 8 |
                              data[static_cast<size_t>(i + 2)] << 16 | uint32_t(data[static_cast<size_t>(i + 3)]) << 24;
        const uint32_t hash = (word * 2654435761u) >> 18;
        const int64_t candidate = latest[hash];
        latest[hash] = i;
        if (candidate >= 0 && i - candidate <= DISTANCE_MAX && i - candidate >= MATCH_MIN) {
            const int64_t distance = i - candidate;
            int64_t limit = distance < MATCH_MAX ? distance : MATCH_MAX;
            if (limit > n - i)
                limit = n - i;
            int64_t length = 0;
            const uint8_t* const earlier = data.data() + candidate;
            const uint8_t* const here = data.data() + i;
            while (length < limit && earlier[length] == here[length])
                ++length;
            if (length >= MATCH_MIN) {
                flush(i);
                put_copy(block, length, distance);
                i += length;
                literal_start = i;
                continue;
            }
        }
        ++i;
    }
    flush(n);
    if (block.size() <= static_cast<size_t>(COMPRESSED_MIN_BLOCK))
        block.insert(block.end(), {0, 0, 0}); // an empty long literal keeps the block compressed
    return block;
}

// A copy of the block with some damage: bytes changed, a byte inserted or
// removed, or the block cut short.
Bytes damaged(const Bytes& block, Random& random)
{
    Bytes copy = block;
    const int64_t size = static_cast<int64_t>(copy.size());
    if (size <= COMPRESSED_MAGIC_SIZE)
        return copy;
    const int64_t at = random.between(COMPRESSED_MAGIC_SIZE, size - 1);
    switch (random.between(0, 4)) {
    case 0:
        copy[static_cast<size_t>(at)] = random.byte();
        break;
    case 1:
        for (int i = 0; i < 4; ++i)
            copy[static_cast<size_t>(random.between(COMPRESSED_MAGIC_SIZE, size - 1))] ^=
                static_cast<uint8_t>(1 << random.between(0, 7));
        break;
    case 2:
        copy.insert(copy.begin() + at, random.byte());
        break;
    case 3:
        copy.erase(copy.begin() + at);
        break;
    default:
        copy.resize(static_cast<size_t>(at));
        break;
    }
    return copy;
}

std::string describe(const DecodeOutcome& outcome)
{
    return std::string(outcome.compressed ? "compressed, " : "not compressed, ") +
           testing::PrintToString(outcome.fault) + ", " + std::to_string(outcome.output.size()) + " bytes";
}

// Holds one way of decoding against the reference. With whole_output false (the
// block in memory), a fault leaves no output to compare.
void expect_same(const DecodeOutcome& reference, const DecodeOutcome& tried, const char* how, bool whole_output)
{
    ASSERT_EQ(tried.compressed, reference.compressed) << how;
    ASSERT_EQ(tried.fault, reference.fault) << how;
    if (!whole_output && !reference.fault.ok()) {
        EXPECT_TRUE(tried.output.empty()) << how;
        return;
    }
    ASSERT_EQ(tried.output.size(), reference.output.size()) << how << ": " << describe(tried);
    if (tried.output != reference.output) {
        size_t i = 0;
        while (tried.output[i] == reference.output[i])
            ++i;
        FAIL() << how << ": first different byte at " << i << " of " << tried.output.size();
    }
}

// Input pieces and window rooms around the fast loop's slack (it needs 131 bytes
// of input and 287 of room), down to one byte, up to the setup program's 1 MiB.
const StreamShape SMALL_SHAPES[] = {
    {1, 1},     {2, 5},     {3, 7},       {5, 131},      {64, 261},  {130, 286}, {131, 287},
    {132, 288}, {147, 293}, {200, 4096},  {1000, 1000},  {4096, 65535},
};
const StreamShape LARGE_SHAPES[] = {
    {130, 4096}, {132, 287 + 4096}, {4096, 65535}, {65538, 65535}, {1 << 20, 1 << 20},
};

// The reference outcome, then decompress_block and the token decoder streamed
// through each shape must agree with it. Returns the reference outcome.
DecodeOutcome check_block(const Bytes& block, bool small_shapes)
{
    const DecodeOutcome reference = reference_decode(block);
    expect_same(reference, decode_block(block), "decompress_block", false);
    if (small_shapes) {
        for (const StreamShape& shape : SMALL_SHAPES) {
            SCOPED_TRACE("input pieces " + std::to_string(shape.input_piece) + ", room " +
                         std::to_string(shape.window_room));
            expect_same(reference, stream_decode(block, shape), "streamed", true);
        }
    }
    for (const StreamShape& shape : LARGE_SHAPES) {
        SCOPED_TRACE("input pieces " + std::to_string(shape.input_piece) + ", room " +
                     std::to_string(shape.window_room));
        expect_same(reference, stream_decode(block, shape), "streamed", true);
    }
    return reference;
}

// The input cut in two at every position, whatever the position is in: a control
// byte, a count, a distance, literal bytes, or between tokens.
void check_every_split(const Bytes& block)
{
    const DecodeOutcome reference = reference_decode(block);
    for (int32_t first = 1; first < static_cast<int32_t>(block.size()) - COMPRESSED_MAGIC_SIZE; ++first) {
        for (int32_t room : {7, 287, 1 << 16}) {
            SCOPED_TRACE("first piece " + std::to_string(first) + ", room " + std::to_string(room));
            StreamShape shape{1 << 20, room};
            shape.first_piece = first;
            expect_same(reference, stream_decode(block, shape), "split", true);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

struct CorpusFile {
    const char* name;
    const char* bytes;
    size_t size;
};

const CorpusFile corpus[] = {
#include "decompress_corpus.inc"
};

TEST(DecoderDifferential, ReferenceDecoderKnowsTheFormat)
{
    // The reference itself, on the worked tokens of archive/FORMAT.md.
    const Bytes hello = {0xA0, 0x2B, 0xC7, 0x9E, 0x06, 'h', 'e', 'l', 'l', 'o', ' ', 0xFE, 0x02, 0x00};
    DecodeOutcome outcome = reference_decode(hello);
    EXPECT_TRUE(outcome.decoded());
    EXPECT_EQ(std::string(outcome.output.begin(), outcome.output.end()), "hello hello ");
    EXPECT_EQ(reference_decode({0xA0, 0x2B, 0xC7, 0x9E, 0x80, 0x20, 0xFF}).output, Bytes(261, ' '));
    EXPECT_EQ(reference_decode({0xA0, 0x2B, 0xC7, 0x9E, 0x08, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0xFF, 0x00,
                                0x00})
                  .fault,
              bad_distance(8, 4, 1));
    EXPECT_EQ(reference_decode({0xA0, 0x2B, 0xC7, 0x9E, 0x00, 0x05}).fault, past_the_end(7, 6));
    EXPECT_FALSE(reference_decode({0xA0, 0x2B, 0xC7, 0x9E, 0x01}).compressed);
}

TEST(DecoderDifferential, Corpus)
{
    Random random(1);
    for (const CorpusFile& file : corpus) {
        SCOPED_TRACE(file.name);
        const Bytes block(file.bytes, file.bytes + file.size);
        check_block(block, true);
        if (block.size() < 400)
            check_every_split(block);
        for (int i = 0; i < 20; ++i) {
            SCOPED_TRACE("damage " + std::to_string(i));
            check_block(damaged(block, random), i < 4 && block.size() < 10000);
        }
        if (HasFatalFailure())
            return;
    }
}

TEST(DecoderDifferential, RandomTokenStreams)
{
    Random random(2);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE("stream " + std::to_string(i));
        const bool faults = i % 3 == 0;
        const int64_t output_size = random.chance(80) ? random.between(1, 3000) : random.between(1, 200000);
        const Bytes block = random_tokens(random, output_size, faults);
        const bool small = block.size() < 20000;
        check_block(block, small);
        if (i < 40 && block.size() < 400)
            check_every_split(block);
        check_block(damaged(block, random), small && i % 4 == 0);
        if (HasFatalFailure())
            return;
    }
}

TEST(DecoderDifferential, RealisticBlocks)
{
    Random random(3);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        const Bytes data = realistic_data(random, i < 4 ? random.between(1, 5000) : random.between(100000, 400000));
        const Bytes block = compress(data, i % 2 == 0);
        const DecodeOutcome reference = check_block(block, i < 4);
        ASSERT_TRUE(reference.decoded());
        ASSERT_TRUE(reference.output == data); // the compressor here is right too
        for (int k = 0; k < 10; ++k) {
            SCOPED_TRACE("damage " + std::to_string(k));
            check_block(damaged(block, random), false);
        }
        if (HasFatalFailure())
            return;
    }
}

TEST(DecoderDifferential, SmallRealisticBlocksSplitEverywhere)
{
    Random random(4);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        const Bytes block = compress(realistic_data(random, random.between(200, 1500)), i % 2 == 0);
        Bytes cut = block;
        if (cut.size() > 400)
            cut.resize(400); // the last token cut short, most often
        check_every_split(cut);
        check_every_split(damaged(cut, random));
        if (HasFatalFailure())
            return;
    }
}

// Copies that reach exactly the output's first byte, or one byte before it, at
// every output length around the farthest distance, right after a long literal
// (where the fast loop counts its room again) and after a short one.
TEST(DecoderDifferential, EdgesOfReach)
{
    Random random(6);
    Bytes filler(2 * 65536);
    for (uint8_t& b : filler)
        b = random.byte();
    for (int64_t total = DISTANCE_MAX - 6; total <= DISTANCE_MAX + 3; ++total) {
        for (bool long_last : {true, false}) {
            Bytes prefix = MAGIC;
            if (long_last) {
                const int64_t short_part = total > 65535 ? total - 65535 : 0;
                put_literals(prefix, filler.data(), short_part, false);
                put_literals(prefix, filler.data() + short_part, total - short_part, true);
            } else {
                put_literals(prefix, filler.data(), total - 1000, true);
                put_literals(prefix, filler.data() + 7, 1000, false);
            }
            for (int64_t distance = total - 1; distance <= total + 1; ++distance) {
                if (distance > DISTANCE_MAX)
                    continue;
                for (int64_t count : {int64_t(MATCH_MIN), int64_t(MATCH_MAX)}) {
                    SCOPED_TRACE("output " + std::to_string(total) + ", copy " + std::to_string(count) + " from " +
                                 std::to_string(distance) + (long_last ? " after a long literal" : ""));
                    Bytes block = prefix;
                    put_copy(block, count, distance);
                    put_literals(block, filler.data(), 300, false); // room for the fast loop after it
                    const DecodeOutcome reference = check_block(block, false);
                    EXPECT_EQ(reference.fault.ok(), distance <= total);
                    if (testing::Test::HasFatalFailure())
                        return;
                }
            }
        }
    }
}

// Long runs of the largest tokens, each kind alone and mixed: the fast loop's room
// is counted for the worst case, and these come closest to it. Rooms of many sizes
// put the window's end at every place within them.
TEST(DecoderDifferential, LargestTokensInARow)
{
    Random random(7);
    Bytes text(SHORT_LITERAL_MAX);
    for (uint8_t& b : text)
        b = random.byte();
    for (int kind = 0; kind < 5; ++kind) {
        Bytes block = MAGIC;
        for (int i = 0; i < 17; ++i) // 2,159 bytes of output to copy from
            put_literals(block, text.data(), SHORT_LITERAL_MAX, false);
        for (int i = 0; i < 3000; ++i) {
            const int k = kind < 4 ? kind : static_cast<int>(random.between(0, 3));
            if (k == 0)
                put_fill(block, random.byte(), FILL_MAX);
            else if (k == 1)
                put_copy(block, MATCH_MAX, MATCH_MAX);
            else if (k == 2)
                put_literals(block, text.data(), SHORT_LITERAL_MAX, false);
            else {
                put_literals(block, text.data(), SHORT_LITERAL_MAX, false);
                put_copy(block, MATCH_MAX, random.between(MATCH_MAX, 2000));
            }
        }
        SCOPED_TRACE("kind " + std::to_string(kind));
        const DecodeOutcome reference = check_block(block, false);
        ASSERT_TRUE(reference.decoded());
        for (int32_t room = 293; room < 293 + 600; room += 23) {
            SCOPED_TRACE("room " + std::to_string(room));
            expect_same(reference, stream_decode(block, StreamShape{1 << 20, room}), "streamed", true);
            expect_same(reference, stream_decode(block, StreamShape{148 + room % 300, 65535 + room}), "streamed",
                        true);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

TEST(DecoderDifferential, RandomBytes)
{
    Random random(5);
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE("bytes " + std::to_string(i));
        Bytes block = MAGIC;
        const int64_t n = random.between(0, i < 300 ? 60 : 5000);
        for (int64_t k = 0; k < n; ++k)
            block.push_back(random.byte());
        check_block(block, i % 10 == 0);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
