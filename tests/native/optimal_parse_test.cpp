// The highest level against a slow reference that follows the format's rules
// literally: every copy at every distance, every literal, fill and copy length as
// an edge of a shortest path; so is the default level's match finder when its
// search has no limit. And the pieces: the same tokens on any number of
// threads, progress told in order from the caller's thread.
#include "tools/compressor.h"
#include "tools/match_table.h"
#include "tools/piece_parse.h"
#include "tools/shortest_path.h"
#include "tools/token_sink.h"

#include "archive/compressed_block.h"
#include "archive/decompress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const int OPTIMAL = COMPRESSION_LEVEL_COUNT;

// The fewest bytes of tokens that write data (the block without its magic),
// found over all token sequences: O(n * n) work, for small inputs only.
size_t reference_optimum(const Bytes& data)
{
    const size_t n = data.size();
    // The longest copy at i: any distance from MATCH_MIN (a copy is never longer
    // than its distance) to DISTANCE_MAX, never past the end.
    std::vector<size_t> copy(n, 0);
    std::vector<size_t> run(n, 0);
    for (size_t i = 0; i < n; ++i) {
        for (size_t d = MATCH_MIN; d <= std::min<size_t>(i, DISTANCE_MAX); ++d) {
            size_t cap = std::min<size_t>({MATCH_MAX, n - i, d});
            size_t length = 0;
            while (length < cap && data[i + length] == data[i - d + length])
                ++length;
            copy[i] = std::max(copy[i], length);
        }
        while (i + run[i] < n && run[i] < static_cast<size_t>(FILL_MAX) && data[i + run[i]] == data[i])
            ++run[i];
    }
    const size_t never = static_cast<size_t>(-1) / 2;
    std::vector<size_t> cost(n + 1, never);
    cost[0] = 0;
    for (size_t k = 1; k <= n; ++k) {
        for (size_t length = 1; length <= std::min<size_t>(k, LONG_LITERAL_MAX); ++length)
            cost[k] = std::min(cost[k], cost[k - length] + length + (length <= SHORT_LITERAL_MAX ? 1 : 3));
        for (size_t length = MATCH_MIN; length <= std::min<size_t>(k, MATCH_MAX); ++length)
            if (copy[k - length] >= length)
                cost[k] = std::min(cost[k], cost[k - length] + 3);
        for (size_t length = FILL_MIN; length <= std::min<size_t>(k, FILL_MAX); ++length)
            if (run[k - length] >= length)
                cost[k] = std::min(cost[k], cost[k - length] + 3);
    }
    return cost[n];
}

Bytes random_bytes(size_t n, uint32_t seed, int alphabet = 256)
{
    std::mt19937 generator(seed);
    Bytes data(n);
    for (uint8_t& byte : data)
        byte = static_cast<uint8_t>('a' + generator() % static_cast<uint32_t>(alphabet));
    return data;
}

void append(Bytes& to, const Bytes& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

Bytes file_part(const std::string& path, size_t offset, size_t size)
{
    std::ifstream stream(path, std::ios::binary);
    Bytes data((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (data.size() < offset + size)
        throw std::runtime_error("cannot read " + path + " (is wine installed?)");
    return Bytes(data.begin() + static_cast<long>(offset), data.begin() + static_cast<long>(offset + size));
}

const char* const PE_DIRECTORY = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/";

struct Case {
    std::string name;
    Bytes data;
};

// Inputs where a greedy choice goes wrong: short periods (a copy may not overlap
// its output), copies around the length limits and at their own length's
// distance, runs around the fill limits with earlier runs of the same byte in
// reach, literal stretches around the control-byte limits.
std::vector<Case> crafted_cases()
{
    std::vector<Case> cases;
    Bytes periodic;
    for (size_t period : {1, 2, 3, 4, 5, 6, 7, 9, 64, 130, 131, 132}) {
        Bytes unit = random_bytes(period, static_cast<uint32_t>(period));
        for (size_t i = 0; i < 400; ++i)
            periodic.push_back(unit[i % period]);
        append(periodic, random_bytes(3, 100 + static_cast<uint32_t>(period)));
    }
    cases.push_back({"periodic", periodic});

    Bytes runs;
    std::mt19937 generator(3);
    for (size_t length : {1, 4, 5, 6, 7, 11, 12, 130, 131, 132, 136, 137, 260, 261, 262, 267, 300, 5, 6, 9}) {
        runs.insert(runs.end(), length, static_cast<uint8_t>(generator() % 2));
        append(runs, random_bytes(1 + generator() % 5, static_cast<uint32_t>(length), 3));
    }
    cases.push_back({"runs", runs});

    // Where a run of six starts, its first five bytes are best one copy (of an
    // earlier run), so that the next copy can start with the sixth.
    std::string split_run = "xyzaaaaa#abcde%aaaaaabcde&";
    cases.push_back({"a run's first five copied", Bytes(split_run.begin(), split_run.end())});

    Bytes copies = random_bytes(600, 7);
    for (size_t length : {4, 5, 6, 7, 126, 130, 131, 132, 200}) {
        for (size_t distance : {length - 1, length, length + 1, length + 5, size_t{500}}) {
            if (distance > copies.size())
                continue;
            for (size_t i = 0; i < length; ++i)
                copies.push_back(copies[copies.size() - distance]);
            append(copies, random_bytes(distance % 7, static_cast<uint32_t>(length + distance)));
        }
    }
    cases.push_back({"copies", copies});

    Bytes literals;
    for (size_t stretch : {126, 127, 128, 254, 255, 381, 382, 383, 1000}) {
        append(literals, random_bytes(stretch, static_cast<uint32_t>(stretch)));
        literals.insert(literals.end(), 6, 'z');
    }
    cases.push_back({"literal stretches", literals});

    cases.push_back({"kernelbase.dll", file_part(std::string(PE_DIRECTORY) + "kernelbase.dll", 0, 5000)});
    cases.push_back({"user32.dll middle", file_part(std::string(PE_DIRECTORY) + "user32.dll", 700000, 5000)});
    std::string text;
    while (text.size() < 4000)
        text += "the installer writes the archive of the setup program; ";
    cases.push_back({"text", Bytes(text.begin(), text.end())});
    return cases;
}

// Many short inputs over two or three letters: periods, runs and overlaps of
// every kind, mixed at random.
std::vector<Case> small_alphabet_cases()
{
    std::vector<Case> cases;
    std::mt19937 generator(21);
    for (int i = 0; i < 150; ++i) {
        size_t n = 20 + generator() % 600;
        int alphabet = 2 + static_cast<int>(generator() % 2);
        Bytes data;
        while (data.size() < n) {
            // Stretches of one letter, of two alternating ones and of random ones.
            switch (generator() % 3) {
            case 0:
                data.insert(data.end(), 1 + generator() % 12, static_cast<uint8_t>('a' + generator() % 3));
                break;
            case 1:
                for (size_t k = 0, span = 2 + generator() % 20; k < span; ++k)
                    data.push_back(static_cast<uint8_t>('a' + k % 2));
                break;
            default:
                append(data, random_bytes(1 + generator() % 16, static_cast<uint32_t>(generator()), alphabet));
            }
        }
        cases.push_back({"small alphabet " + std::to_string(i), data});
    }
    return cases;
}

void expect_optimal(const Case& input)
{
    SCOPED_TRACE(input.name);
    Bytes block = compress_block(input.data.data(), input.data.size(), OPTIMAL);
    EXPECT_EQ(block.size(), COMPRESSED_MAGIC_SIZE + reference_optimum(input.data));
    Buffer decoded;
    BlockDecoding decoding = decompress_block(block.data(), static_cast<int32_t>(block.size()), decoded);
    ASSERT_TRUE(decoding.compressed && decoding.fault.ok());
    EXPECT_TRUE(static_cast<size_t>(decoded.size()) == input.data.size() &&
                std::equal(input.data.begin(), input.data.end(), decoded.data()));
}

TEST(OptimalParse, CraftedInputsCostTheReferenceOptimum)
{
    for (const Case& input : crafted_cases())
        expect_optimal(input);
}

TEST(OptimalParse, SmallAlphabetInputsCostTheReferenceOptimum)
{
    for (const Case& input : small_alphabet_cases())
        expect_optimal(input);
}

TEST(OptimalParse, NoLevelBeatsTheOptimum)
{
    for (const Case& input : crafted_cases()) {
        SCOPED_TRACE(input.name);
        size_t optimum = compress_block(input.data.data(), input.data.size(), OPTIMAL).size();
        for (int level = 1; level < OPTIMAL; ++level)
            EXPECT_LE(optimum, compress_block(input.data.data(), input.data.size(), level).size()) << level;
    }
}

// The default level's chains with no limit on the search: every longest copy is
// found, so the parse over them costs the optimum too.
CompressionLevel unlimited_chains()
{
    CompressionLevel level = compression_level(DEFAULT_COMPRESSION_LEVEL);
    EXPECT_EQ(level.parse, Parse::chain_path);
    level.max_chain = std::numeric_limits<int>::max();
    level.nice_length = std::numeric_limits<int>::max();
    return level;
}

size_t block_size_at(const Bytes& data, const CompressionLevel& level)
{
    TokenList list;
    parse_in_pieces(data.data(), data.size(), level, 1, list, nullptr);
    return block_price(list.tokens);
}

TEST(OptimalParse, ChainsSearchedWithoutLimitCostTheReferenceOptimum)
{
    const CompressionLevel level = unlimited_chains();
    std::vector<Case> cases = crafted_cases();
    for (Case& input : small_alphabet_cases())
        cases.push_back(std::move(input));
    for (const Case& input : cases) {
        SCOPED_TRACE(input.name);
        EXPECT_EQ(block_size_at(input.data, level), COMPRESSED_MAGIC_SIZE + reference_optimum(input.data));
    }
}

// The fewest bytes of tokens over a table, each edge tried on its own: literal
// tokens of 1 to 127 bytes (one control byte) and of up to 65535 (three), the
// least start of those found in an ordered set; every length of every copy and
// fill in the table.
size_t reference_path(const MatchTable& table)
{
    const size_t n = table.length.size();
    const size_t never = std::numeric_limits<size_t>::max() / 2;
    std::vector<size_t> cost(n + 1, never);
    cost[0] = 0;
    std::multiset<std::pair<size_t, size_t>> long_starts; // cost[j] + n - j, j
    // Copies and fills reach forward; cost[j] is final once every edge into j
    // has been tried, so the edges are relaxed in order of their start.
    for (size_t k = 0; k <= n; ++k) {
        if (k > 0) {
            long_starts.insert({cost[k - 1] + n - (k - 1), k - 1});
            if (k > static_cast<size_t>(LONG_LITERAL_MAX)) {
                size_t gone = k - 1 - LONG_LITERAL_MAX;
                long_starts.erase(long_starts.find({cost[gone] + n - gone, gone}));
            }
            cost[k] = std::min(cost[k], long_starts.begin()->first - n + k + 3);
            for (size_t j = k - std::min<size_t>(k, SHORT_LITERAL_MAX); j < k; ++j)
                cost[k] = std::min(cost[k], cost[j] + (k - j) + 1);
        }
        if (k == n)
            break;
        for (size_t length = MATCH_MIN; length <= table.length[k]; ++length)
            cost[k + length] = std::min(cost[k + length], cost[k] + 3);
        for (size_t length = FILL_MIN; length <= table.fill[k]; ++length)
            cost[k + length] = std::min(cost[k + length], cost[k] + 3);
    }
    return cost[n];
}

TEST(ShortestPath, LongLiteralStretchesCostTheReferencePath)
{
    // Stretches of random bytes longer than a long literal token, with copies,
    // fills and short stretches between them: the cheapest long token's start
    // falls out of reach while the stretch goes on. First two stretches with a
    // copy of five bytes between them, which saves two bytes only because the
    // literals around it would take two long tokens, and a long copy after them.
    Bytes data = random_bytes(40000, 30, 256 - 'a');
    append(data, Bytes(data.begin() + 20000, data.begin() + 20005));
    append(data, random_bytes(40000, 29, 256 - 'a'));
    append(data, Bytes(data.end() - 50000, data.end() - 47000));
    append(data, random_bytes(100000, 31, 256 - 'a'));
    append(data, Bytes(data.begin() + 40000, data.begin() + 43000));
    append(data, random_bytes(70000, 32, 256 - 'a'));
    data.insert(data.end(), 300, 0);
    append(data, random_bytes(200, 33, 256 - 'a'));
    append(data, Bytes(data.end() - 60000, data.end() - 59000));
    append(data, random_bytes(66000, 34, 256 - 'a'));
    for (int i = 0; i < 50; ++i)
        append(data, random_bytes(100 + 37 * static_cast<size_t>(i), 40 + static_cast<uint32_t>(i), 3));

    MatchScratch scratch;
    MatchTable table;
    find_matches(data.data(), 0, 0, data.size(), scratch, table);
    PathScratch path;
    std::vector<Token> tokens;
    shortest_path(data.data(), table, path, tokens);
    TokenList joined_list;
    LiteralJoiner joined(joined_list);
    for (const Token& token : tokens)
        joined.put(token);
    joined.flush();
    EXPECT_EQ(block_price(joined_list.tokens), COMPRESSED_MAGIC_SIZE + reference_path(table));
    Bytes block = encode_tokens(joined_list.tokens, data.data());
    Buffer decoded;
    BlockDecoding decoding = decompress_block(block.data(), static_cast<int32_t>(block.size()), decoded);
    ASSERT_TRUE(decoding.compressed && decoding.fault.ok());
    EXPECT_TRUE(static_cast<size_t>(decoded.size()) == data.size() &&
                std::equal(data.begin(), data.end(), decoded.data()));
}

// Several pieces of real data: the libraries the benchmark starts with.
const Bytes& several_pieces()
{
    static const Bytes data = [] {
        Bytes all = file_part(std::string(PE_DIRECTORY) + "kernelbase.dll", 0, 2 * PARSE_PIECE_SIZE);
        append(all, file_part(std::string(PE_DIRECTORY) + "user32.dll", 0, PARSE_PIECE_SIZE + 12345));
        return all;
    }();
    return data;
}

Bytes block_on_threads(const Bytes& data, int level, unsigned threads)
{
    TokenList list;
    parse_in_pieces(data.data(), data.size(), compression_level(level), threads, list, nullptr);
    return encode_tokens(list.tokens, data.data());
}

TEST(PieceParse, TheBlockIsTheSameOnAnyNumberOfThreads)
{
    const Bytes& data = several_pieces();
    for (int level : {1, DEFAULT_COMPRESSION_LEVEL, OPTIMAL}) {
        SCOPED_TRACE(level);
        Bytes one = block_on_threads(data, level, 1);
        EXPECT_EQ(block_on_threads(data, level, 2), one);
        EXPECT_EQ(block_on_threads(data, level, 3), one);
        EXPECT_EQ(compress_block(data.data(), data.size(), level), one);
        Buffer decoded;
        BlockDecoding decoding = decompress_block(one.data(), static_cast<int32_t>(one.size()), decoded);
        ASSERT_TRUE(decoding.compressed && decoding.fault.ok());
        EXPECT_TRUE(static_cast<size_t>(decoded.size()) == data.size() &&
                    std::equal(data.begin(), data.end(), decoded.data()));
    }
}

TEST(OptimalParse, ChainsSearchedWithoutLimitCostTheOptimumOnRealData)
{
    const Bytes& data = several_pieces();
    EXPECT_EQ(block_size_at(data, unlimited_chains()), compress_block(data.data(), data.size(), OPTIMAL).size());
}

TEST(OptimalParse, ChainsSearchedWithoutLimitCostTheOptimumAfterLongRuns)
{
    // Inside a long run every position carries the longest copy, so none is
    // searched and the chains catch up on the whole run at once; the copies
    // after it must still be found.
    Bytes data = random_bytes(3000, 50, 256 - 'a');
    data.insert(data.end(), 300000, 0);
    for (uint32_t i = 0; i < 20; ++i) {
        Bytes piece = random_bytes(500, 60 + i, 256 - 'a');
        append(data, piece);
        append(data, random_bytes(50, 80 + i, 256 - 'a'));
        append(data, piece);
        data.insert(data.end(), 70000 + 1000 * i, static_cast<uint8_t>(i));
    }
    append(data, file_part(std::string(PE_DIRECTORY) + "user32.dll", 0, 100000));
    EXPECT_EQ(block_size_at(data, unlimited_chains()), compress_block(data.data(), data.size(), OPTIMAL).size());
}

TEST(PieceParse, CopiesReachIntoThePieceBefore)
{
    // The second piece starts with four stretches of the first, from 1000 to
    // DISTANCE_MAX bytes back: each is one copy, not literals.
    Bytes data = random_bytes(PARSE_PIECE_SIZE + 4 * MATCH_MAX, 5);
    size_t at = PARSE_PIECE_SIZE;
    for (size_t distance : {size_t{1000}, size_t{8000}, size_t{64000}, size_t{DISTANCE_MAX}}) {
        std::copy_n(data.begin() + static_cast<long>(at - distance), MATCH_MAX, data.begin() + static_cast<long>(at));
        at += MATCH_MAX;
    }
    for (int level : {DEFAULT_COMPRESSION_LEVEL, OPTIMAL}) {
        SCOPED_TRACE(level);
        std::vector<Token> tokens = parse_block(data.data(), data.size(), level);
        size_t copies = static_cast<size_t>(std::count_if(tokens.begin(), tokens.end(), [](const Token& token) {
            return token.kind == TokenKind::match && token.length == MATCH_MAX;
        }));
        EXPECT_EQ(copies, 4u);
    }
}

class Recorder final : public ParseProgress {
public:
    void parsed(size_t bytes_done) override
    {
        reports.push_back(bytes_done);
        from_caller = from_caller && std::this_thread::get_id() == caller;
    }
    std::vector<size_t> reports;
    bool from_caller = true;
    std::thread::id caller = std::this_thread::get_id();
};

TEST(PieceParse, ProgressComesInOrderFromTheCallersThread)
{
    const Bytes& data = several_pieces();
    for (int level : {1, OPTIMAL}) {
        SCOPED_TRACE(level);
        Recorder recorder;
        compress_block(data.data(), data.size(), level, &recorder);
        EXPECT_TRUE(recorder.from_caller);
        ASSERT_FALSE(recorder.reports.empty());
        EXPECT_TRUE(std::is_sorted(recorder.reports.begin(), recorder.reports.end()));
        EXPECT_EQ(recorder.reports.back(), data.size());
        // About every MiB: no gap between reports larger than a piece.
        size_t before = 0;
        for (size_t done : recorder.reports) {
            EXPECT_LE(done - before, PARSE_PIECE_SIZE);
            before = done;
        }
    }
}

} // namespace
