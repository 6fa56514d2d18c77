#include "tools/compressor.h"

#include "archive/compressed_block.h"
#include "archive/decompress.h"
#include "tools/piece_parse.h"
#include "tools/token_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// What the decoder makes of a block: decoded (compressed, no fault) or not.
struct Decoded {
    BlockDecoding decoding;
    Bytes output; // the decoded bytes, when decoded
    bool ok() const { return decoding.compressed && decoding.fault.ok(); }
};

::testing::AssertionResult decoded_cleanly(const Decoded& decoded)
{
    if (decoded.ok())
        return ::testing::AssertionSuccess();
    const ReadFault& fault = decoded.decoding.fault;
    return ::testing::AssertionFailure() << (decoded.decoding.compressed ? "" : "not a compressed block; ")
                                         << "fault kind " << static_cast<int>(fault.kind) << " (" << fault.a << ", "
                                         << fault.b << ", " << fault.c << ")";
}

// The block is held in a copy of exactly its size: a read beyond it is a heap
// overflow that the address sanitizer reports.
Decoded decode_block(const Bytes& block)
{
    Bytes exact(block);
    exact.shrink_to_fit();
    static const uint8_t nothing = 0;
    Buffer out;
    Decoded decoded;
    decoded.decoding =
        decompress_block(exact.empty() ? &nothing : exact.data(), static_cast<int32_t>(exact.size()), out);
    if (decoded.ok())
        decoded.output.assign(out.data(), out.data() + out.size());
    return decoded;
}

const char* const PE_DIRECTORY = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/";

Bytes random_bytes(size_t n, uint32_t seed)
{
    std::mt19937 generator(seed);
    Bytes data(n);
    for (uint8_t& byte : data)
        byte = static_cast<uint8_t>(generator());
    return data;
}

// Runs of every length around the fill limits (5, 6, 261, 262, 267), mixed with
// short stretches of other bytes.
Bytes runs()
{
    Bytes data;
    std::mt19937 generator(7);
    for (size_t length : {1, 5, 6, 7, 100, 260, 261, 262, 266, 267, 522, 523, 1000, 3, 70000}) {
        data.insert(data.end(), length, static_cast<uint8_t>(generator() % 3));
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(generator()));
    }
    return data;
}

// Short periods: the copies that repeat them must not overlap their own output.
Bytes periodic()
{
    Bytes data;
    for (size_t period = 2; period <= 9; ++period)
        for (size_t i = 0; i < 700; ++i)
            data.push_back(static_cast<uint8_t>('a' + i % period));
    return data;
}

Bytes text()
{
    static const char* const words[] = {"installer", "the", "archive", "of", "setup", "program", "file",
                                        "directory", "and", "registry", "key", "shortcut", "a", "to"};
    std::mt19937 generator(11);
    std::string result;
    while (result.size() < 200000)
        result += std::string(words[generator() % 14]) + (generator() % 9 == 0 ? ".\n" : " ");
    return Bytes(result.begin(), result.end());
}

// The same 3000 bytes again at each distance around the window's edge.
Bytes far_repeats()
{
    Bytes piece = random_bytes(3000, 5);
    Bytes data = piece;
    for (size_t distance : {65538, 65539, 65540}) {
        Bytes gap = random_bytes(distance - piece.size(), static_cast<uint32_t>(distance));
        data.insert(data.end(), gap.begin(), gap.end());
        data.insert(data.end(), piece.begin(), piece.end());
    }
    return data;
}

Bytes file_part(const std::string& name, size_t offset, size_t size)
{
    std::ifstream stream(PE_DIRECTORY + name, std::ios::binary);
    Bytes data((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (data.size() < offset + size)
        throw std::runtime_error("cannot read " + name + " (is wine installed?)");
    return Bytes(data.begin() + static_cast<long>(offset), data.begin() + static_cast<long>(offset + size));
}

struct Input {
    std::string name;
    Bytes data;
};

const std::vector<Input>& inputs()
{
    static const std::vector<Input> all = [] {
        std::vector<Input> list = {
            {"empty", {}},
            {"one byte", {0x42}},
            {"five bytes", {1, 2, 3, 4, 5}},
            {"six equal bytes", Bytes(6, 0x58)},
            {"random", random_bytes(150000, 1)},
            {"runs", runs()},
            {"periodic", periodic()},
            {"text", text()},
            {"far repeats", far_repeats()},
        };
        list.push_back({"kernelbase.dll", file_part("kernelbase.dll", 0, 300000)});
        list.push_back({"user32.dll middle", file_part("user32.dll", 1000000, 200000)});
        list.push_back({"msvcrt.dll", file_part("msvcrt.dll", 0, 200000)});
        return list;
    }();
    return all;
}

TEST(Compressor, EveryLevelRoundTripsThroughTheDecoder)
{
    for (const Input& input : inputs()) {
        for (int level = 1; level <= COMPRESSION_LEVEL_COUNT; ++level) {
            SCOPED_TRACE(input.name + " at level " + std::to_string(level));
            Bytes block = compress_block(input.data.data(), input.data.size(), level);
            // The decoder refuses overlapping copies and reads nothing beyond the block.
            Decoded outcome = decode_block(block);
            ASSERT_TRUE(decoded_cleanly(outcome));
            ASSERT_TRUE(outcome.output == input.data);
        }
    }
}

TEST(Compressor, BlockSizeIsTheSumOfTheTokenPrices)
{
    for (const Input& input : inputs()) {
        for (int level = 1; level <= COMPRESSION_LEVEL_COUNT; ++level) {
            SCOPED_TRACE(input.name + " at level " + std::to_string(level));
            std::vector<Token> tokens = parse_block(input.data.data(), input.data.size(), level);
            size_t covered = 0;
            size_t prices = 0;
            for (const Token& token : tokens) {
                covered += token.length;
                prices += token_price(token);
                if (token.kind == TokenKind::match) {
                    ASSERT_GE(token.distance, token.length);
                    ASSERT_LE(token.distance, static_cast<uint32_t>(DISTANCE_MAX));
                }
            }
            EXPECT_EQ(covered, input.data.size());
            Bytes block = compress_block(input.data.data(), input.data.size(), level);
            EXPECT_EQ(block.size(), block_price(tokens));
            if (!input.data.empty()) {
                EXPECT_EQ(block.size(), 4 + prices);
            }
        }
    }
}

TEST(Compressor, LiteralRunsCostTheLeastControlBytes)
{
    // Reference: the fewest control bytes for n literals, over every mix of short
    // runs (1 byte per 127) and long runs (3 bytes per 65535). Fewer literals never
    // need more control bytes, so the best last run is always the longest one.
    const size_t limit = 3 * 65535 + 400;
    std::vector<size_t> overhead(limit + 1, 0);
    for (size_t n = 1; n <= limit; ++n)
        overhead[n] = std::min(overhead[n > 127 ? n - 127 : 0] + 1, overhead[n > 65535 ? n - 65535 : 0] + 3);

    Bytes data = random_bytes(limit, 3);
    for (size_t n : {1, 2, 126, 127, 128, 254, 255, 256, 381, 382, 383, 1000, 65534, 65535, 65536, 65535 + 254,
                     65535 + 255, 65535 + 382, 2 * 65535, 2 * 65535 + 127, 3 * 65535 + 400}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(literals_price(n), n + overhead[n]);
        std::vector<Token> run = {{TokenKind::literals, static_cast<uint32_t>(n), 0, 0}};
        Bytes block = encode_tokens(run, data.data());
        EXPECT_EQ(block.size(), 4 + literals_price(n));
        Decoded outcome = decode_block(block);
        ASSERT_TRUE(decoded_cleanly(outcome));
        EXPECT_TRUE(std::equal(outcome.output.begin(), outcome.output.end(), data.begin()));
        EXPECT_EQ(outcome.output.size(), n);
    }
    // Incompressible input costs no more than its literal coding.
    Bytes random = random_bytes(200000, 9);
    EXPECT_EQ(compress_block(random.data(), random.size(), DEFAULT_COMPRESSION_LEVEL).size(),
              4 + literals_price(random.size()));
}

TEST(Compressor, TinyInputsGiveBlocksTheReaderRecognises)
{
    // Nothing: the magic and an empty long literal (a block of 4 or 5 bytes would
    // be taken for stored bytes).
    Bytes empty = compress_block(nullptr, 0, DEFAULT_COMPRESSION_LEVEL);
    EXPECT_EQ(empty, (Bytes{0xA0, 0x2B, 0xC7, 0x9E, 0x00, 0x00, 0x00}));
    uint8_t one = 'Q';
    EXPECT_EQ(compress_block(&one, 1, DEFAULT_COMPRESSION_LEVEL), (Bytes{0xA0, 0x2B, 0xC7, 0x9E, 0x01, 'Q'}));
    Bytes six(6, 'X');
    EXPECT_EQ(compress_block(six.data(), six.size(), DEFAULT_COMPRESSION_LEVEL),
              (Bytes{0xA0, 0x2B, 0xC7, 0x9E, 0x80, 'X', 0x00}));
}

TEST(Compressor, TokensUseTheFormatsReach)
{
    // A run of 262 is one fill of 261 and a literal; 70000 equal bytes are fills only.
    Bytes data(262, 'r');
    std::vector<Token> tokens = parse_block(data.data(), data.size(), DEFAULT_COMPRESSION_LEVEL);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].kind, TokenKind::fill);
    EXPECT_EQ(tokens[0].length, 261u);

    // A piece repeated 65539 bytes later is found; one repeated 65540 bytes later is not.
    for (size_t distance : {65539, 65540}) {
        SCOPED_TRACE(distance);
        Bytes piece = random_bytes(131, 1);
        Bytes input = piece;
        Bytes gap = random_bytes(distance - 131, 2);
        input.insert(input.end(), gap.begin(), gap.end());
        input.insert(input.end(), piece.begin(), piece.end());
        for (int level : {DEFAULT_COMPRESSION_LEVEL, COMPRESSION_LEVEL_COUNT}) {
            SCOPED_TRACE(level);
            std::vector<Token> found = parse_block(input.data(), input.size(), level);
            bool far_copy = std::any_of(found.begin(), found.end(), [&](const Token& token) {
                return token.kind == TokenKind::match && token.distance == distance;
            });
            EXPECT_EQ(far_copy, distance == 65539);
        }
    }
}

// The tokens of a level's parse on one thread.
std::vector<Token> parse_with(const Bytes& data, const CompressionLevel& level)
{
    TokenList list;
    parse_in_pieces(data.data(), data.size(), level, 1, list, nullptr);
    return list.tokens;
}

// Where each token starts in the input.
std::vector<size_t> token_starts(const std::vector<Token>& tokens)
{
    std::vector<size_t> starts;
    size_t at = 0;
    for (const Token& token : tokens) {
        starts.push_back(at);
        at += token.length;
    }
    return starts;
}

TEST(Compressor, ACopyEndsAByteEarlyForANextOneThatReachesFurther)
{
    // A 20-byte copy M ends with z. The bytes after it, ABCDE and a tail, came
    // before as zABCDE and the tail, but also ABCDE with other bytes 200 times
    // since, more than the chains are searched: at M's end only a short copy is
    // found, one byte earlier the copy of zABCDE and the tail.
    Bytes m = random_bytes(20, 21);
    m.back() = 'z';
    Bytes tail = random_bytes(100, 22);
    const Bytes abcde = {'A', 'B', 'C', 'D', 'E'};
    Bytes data = random_bytes(1000, 23);
    data.insert(data.end(), m.begin(), m.end());
    data.push_back('q');
    data.push_back('z');
    data.insert(data.end(), abcde.begin(), abcde.end());
    data.insert(data.end(), tail.begin(), tail.end());
    for (uint32_t i = 0; i < 200; ++i) {
        Bytes other = random_bytes(5, 100 + i);
        data.insert(data.end(), abcde.begin(), abcde.end());
        data.insert(data.end(), other.begin(), other.end());
    }
    const size_t copy_of_m = data.size();
    data.insert(data.end(), m.begin(), m.end());
    data.insert(data.end(), abcde.begin(), abcde.end());
    data.insert(data.end(), tail.begin(), tail.end());
    data.insert(data.end(), 50, '.');

    // The lazy level that cuts copies so (its chains are searched 32 deep).
    const int lazy_level = 3;
    CompressionLevel whole = compression_level(lazy_level);
    ASSERT_EQ(whole.parse, Parse::lazy);
    ASSERT_TRUE(whole.earlier_next);
    whole.earlier_next = false;
    std::vector<Token> cut = parse_with(data, compression_level(lazy_level));
    std::vector<Token> uncut = parse_with(data, whole);

    std::vector<size_t> starts = token_starts(cut);
    auto at = std::find(starts.begin(), starts.end(), copy_of_m);
    ASSERT_NE(at, starts.end());
    const size_t i = static_cast<size_t>(at - starts.begin());
    ASSERT_LT(i + 1, cut.size());
    EXPECT_EQ(cut[i].kind, TokenKind::match);
    EXPECT_EQ(cut[i].length, 19u);
    EXPECT_EQ(cut[i + 1].kind, TokenKind::match);
    EXPECT_EQ(cut[i + 1].length, 1 + abcde.size() + tail.size());
    EXPECT_LT(block_price(cut), block_price(uncut));

    Decoded outcome = decode_block(encode_tokens(cut, data.data()));
    ASSERT_TRUE(decoded_cleanly(outcome));
    EXPECT_TRUE(outcome.output == data);
}

TEST(Compressor, HigherLevelsCompressRealDataBetter)
{
    for (const Input& input : inputs()) {
        if (input.name.find(".dll") == std::string::npos && input.name != "text")
            continue;
        SCOPED_TRACE(input.name);
        size_t fastest = compress_block(input.data.data(), input.data.size(), 1).size();
        size_t best = compress_block(input.data.data(), input.data.size(), COMPRESSION_LEVEL_COUNT).size();
        EXPECT_LT(best, fastest);
        EXPECT_LT(best, input.data.size() * 3 / 4);
    }
}

TEST(Compressor, BadTokensAreRefused)
{
    Bytes data(300, 'a');
    const std::vector<Token> bad[] = {
        {{TokenKind::literals, 10, 0, 0}, {TokenKind::match, 10, 9, 0}},  // overlapping copy
        {{TokenKind::literals, 10, 0, 0}, {TokenKind::match, 4, 10, 0}},  // too short
        {{TokenKind::literals, 200, 0, 0}, {TokenKind::match, 132, 140, 0}}, // too long
        {{TokenKind::fill, 5, 0, 'a'}},
        {{TokenKind::fill, 262, 0, 'a'}},
    };
    for (const std::vector<Token>& tokens : bad)
        EXPECT_THROW(encode_tokens(tokens, data.data()), std::invalid_argument);
}

} // namespace
