/*
 * Builds compressed blocks byte by byte, decodes them and checks the output, the reported fault
 * and the state of the caller's buffer. Small helpers encode single tokens and operator+ strings
 * them together; block() puts the magic in front, without which input counts as not compressed.
 * The table-driven decoding tests go through decode_block, while others call decompress_block and
 * decompress_buffer directly to see what happens to a Buffer that already holds data. Three
 * results are kept apart: decoded, compressed but faulty, and not compressed at all.
 */
#include "archive/compressed_block.h"
#include "archive/decompress.h"
#include "tests/portable/decode_outcome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Takes the left side by value and appends to that copy, so a named left operand keeps its
// content.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A block: the magic, then the tokens.
Bytes block(const Bytes& tokens)
{
    return Bytes{0xA0, 0x2B, 0xC7, 0x9E} + tokens;
}

// The control byte is the count itself, so the text must hold 1 to 127 characters: 0 would
// announce a long literal and 128 (0x80) a fill.
Bytes literal(const std::string& text)
{
    return Bytes{static_cast<uint8_t>(text.size())} + bytes(text);
}

// The count is stored less 6, which gives one byte the range 6 to 261: 261 becomes 0xFF. A count
// outside that range wraps without warning.
Bytes fill(uint8_t value, int count)
{
    return {0x80, value, static_cast<uint8_t>(count - 6)};
}

// The control byte is 4 - length as a negative signed byte, for lengths 5 to 131: 5 gives 0xFF and
// 131 gives 0x81. The distance is stored less 4, low byte first, so it spans 4 to 65539; distance
// 8 becomes 04 00.
Bytes copy(int length, int distance)
{
    return {static_cast<uint8_t>(4 - length), static_cast<uint8_t>(distance - 4),
            static_cast<uint8_t>((distance - 4) >> 8)};
}

// A zero control byte, then a 16-bit count, low byte first, so the content may hold at most 65535
// bytes.
Bytes long_literal(const Bytes& content)
{
    return Bytes{0, static_cast<uint8_t>(content.size()), static_cast<uint8_t>(content.size() >> 8)} + content;
}

std::string text_of(const Bytes& data)
{
    return std::string(data.begin(), data.end());
}

// Adding i / 256 keeps the pattern from repeating every 256 bytes: byte 0 is 0 and byte 256 is 1
// (1792 + 1, cut to eight bits). A copy taken 256 bytes off would therefore show up in the
// comparison.
Bytes counting(int n)
{
    Bytes data(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        data[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + i / 256);
    return data;
}

struct DecodeCase {
    const char* name;
    Bytes block;
    std::string output;
};

// In "mixed", 4 + 10 + 3 = 17 bytes are out when copy(5, 17) runs, so it starts at byte 0 and
// yields "The" and two spaces. The last case sits at both limits: 65535 + 4 bytes of output make
// distance 65539 land on byte 0, and 131 bytes are copied from there.
TEST(Decompress, TokensDecodeToTheirOutput)
{
    const Bytes window = counting(65535);
    const Bytes first_131(window.begin(), window.begin() + 131);
    const DecodeCase cases[] = {
        {"short literal", block(literal("ABC")), "ABC"},
        {"fill of six", block({0x80, 0x58, 0x00}), "XXXXXX"},
        {"long literal of 0", block({0x00, 0x00, 0x00}), ""},
        {"long literal", block(long_literal(bytes("abc"))), "abc"},
        {"copy after 8 bytes", block(literal("ABCDEFGH") + Bytes{0xFF, 0x04, 0x00}), "ABCDEFGHABCDE"},
        {"distance equal to length", block(literal("abcde") + copy(5, 5)), "abcdeabcde"},
        {"copy of a copy", block(literal("0123456789") + copy(10, 10) + copy(20, 20)),
         "0123456789012345678901234567890123456789"},
        {"fill of 261", block(fill('z', 261)), std::string(261, 'z')},
        {"mixed", block(literal("The ") + fill(' ', 10) + literal("end") + copy(5, 17) + long_literal(bytes("!"))),
         "The " + std::string(10, ' ') + "end" + "The  " + "!"},
        {"longest copy from farthest back",
         block(long_literal(window) + literal("tail") + copy(131, 65539)),
         text_of(window) + "tail" + text_of(first_131)},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeOutcome outcome = decode_block(c.block);
        EXPECT_TRUE(outcome.compressed);
        EXPECT_EQ(outcome.fault, ReadFault());
        // A failure here ends the whole test, not just this case, since comparing the output means
        // nothing after a failed decode.
        ASSERT_TRUE(outcome.decoded());
        EXPECT_EQ(text_of(outcome.output), c.output);
    }
}

// The magic and six 3-byte fills make 22 bytes that grow to 6 * 261 = 1566. Indexes 260 and 261
// straddle the border between the first fill and the second.
TEST(Decompress, OutputLengthIsIndependentOfInputLength)
{
    Bytes tokens;
    for (int i = 0; i < 6; ++i)
        tokens = tokens + fill(static_cast<uint8_t>('a' + i), 261);
    Bytes six_fills = block(tokens);
    ASSERT_EQ(six_fills.size(), 22u);
    DecodeOutcome outcome = decode_block(six_fills);
    ASSERT_TRUE(outcome.decoded());
    ASSERT_EQ(outcome.output.size(), 1566u);
    EXPECT_EQ(outcome.output[0], 'a');
    EXPECT_EQ(outcome.output[260], 'a');
    EXPECT_EQ(outcome.output[261], 'b');
    EXPECT_EQ(outcome.output[1565], 'f');
}

// The expected fault is compared whole, so its numbers must be right, not only its presence.
struct FaultCase {
    const char* name;
    Bytes block;
    ReadFault fault;
};

// The faults behind the setup program's "Decompress error 1: a b c" and
// "Decompress error 2 b=a max=b" (installer/archive_faults.cpp).
TEST(Decompress, MalformedTokensAreFaults)
{
    // Two long literals of this size give 131070 bytes of output, so distance 130 is well within
    // reach and fails only because it is shorter than the length 131.
    const Bytes window = counting(65535);
    const Bytes first_65000(window.begin(), window.begin() + 65000);
    // The end a cut token would have had is counted from the start of the block, magic included:
    // the fill after literal("ABC") would end at 4 + 4 + 3 = 11, while the block has 10 bytes. A
    // long literal whose count is incomplete is charged for its 3-byte header alone, as in 4 + 3 =
    // 7 against 6.
    const FaultCase cases[] = {
        // Back-references that overlap their own output or reach before the start:
        // the output so far, the distance, the control byte negated.
        {"overlap FF 00 00", block(literal("ABCDEFGH") + Bytes{0xFF, 0x00, 0x00}), bad_distance(8, 4, 1)},
        {"length 6 at distance 5", block(literal("ABCDEFGH") + copy(6, 5)), bad_distance(8, 5, 2)},
        {"distance 10 of 9", block(literal("ABCDEFGHI") + copy(5, 10)), bad_distance(9, 10, 1)},
        {"copy before any output", block(copy(5, 5)), bad_distance(0, 5, 1)},
        {"farthest copy at the start", block(copy(131, 65539)), bad_distance(0, 65539, 127)},
        {"one byte before the output", block(long_literal(first_65000) + copy(131, 65001)),
         bad_distance(65000, 65001, 127)},
        {"longest copy at distance 130", block(long_literal(window) + long_literal(window) + copy(131, 130)),
         bad_distance(131070, 130, 127)},
        // Tokens that need bytes beyond the block: where they would have ended, the
        // block's length.
        {"short literal past the end", block({0x05, 'A', 'B'}), past_the_end(10, 7)},
        {"long literal count cut", block({0x00, 0x05}), past_the_end(7, 6)},
        {"long literal count one byte", block(literal("ok") + Bytes{0x00}), past_the_end(10, 8)},
        {"long literal data cut", block({0x00, 0x05, 0x00, 'A'}), past_the_end(12, 8)},
        {"fill cut", block(literal("ABC") + Bytes{0x80, 0x58}), past_the_end(11, 10)},
        {"copy distance cut", block(literal("ABCDEFGH") + Bytes{0xFF, 0x04}), past_the_end(16, 15)},
        {"copy control only", block(literal("ABCDEFGH") + Bytes{0xFF}), past_the_end(16, 14)},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeOutcome outcome = decode_block(c.block);
        EXPECT_TRUE(outcome.compressed);
        EXPECT_EQ(outcome.fault, c.fault);
        EXPECT_FALSE(outcome.decoded());
        // Nothing decoded before the fault is handed over, even where 131070 bytes preceded it.
        EXPECT_TRUE(outcome.output.empty());
    }
}

TEST(Decompress, BytesAfterTheBlockAreNeverRead)
{
    // The block says 5 literals but holds 2; the 3 that follow in memory belong to
    // someone else and must not complete the token.
    Bytes memory = block({0x05, 'A', 'B'}) + bytes("CDE");
    // The length passed covers 7 of the 10 bytes in memory. Read to the end of memory, the token
    // would be complete and give ABCDE, so the fault shows that the length is respected.
    DecodeOutcome outcome = decode_block(memory.data(), static_cast<int32_t>(memory.size() - 3));
    EXPECT_EQ(outcome.fault, past_the_end(10, 7));
    EXPECT_FALSE(outcome.decoded());
}

// The fault leaves the output it was given alone.
TEST(Decompress, AFaultLeavesTheOutputUntouched)
{
    // The first token is good and yields 8 bytes before copy(6, 5) fails, so decoding straight
    // into out would leave ABCDEFGH behind "kept".
    const Bytes bad = block(literal("ABCDEFGH") + copy(6, 5));
    Buffer out;
    out.write("kept", 4);
    BlockDecoding decoding = decompress_block(bad.data(), static_cast<int32_t>(bad.size()), out);
    EXPECT_TRUE(decoding.compressed);
    EXPECT_EQ(decoding.fault, bad_distance(8, 5, 2));
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(std::memcmp(out.data(), "kept", 4), 0);
}

// The magic plus a single byte is still refused, with 0x01 as well as 0x00, whereas the fault
// table above has six-byte blocks that count as compressed. A refusal is not a fault: compressed
// is false and the fault keeps its default value.
TEST(Decompress, BlocksThatAreNotCompressedAreRefusedUntouched)
{
    struct RefusedCase {
        const char* name;
        Bytes block;
    };
    const RefusedCase cases[] = {
        {"five bytes with a token", block({0x01})},
        {"five bytes with an empty token", block({0x00})},
        {"magic only", block({})},
        {"wrong magic", Bytes{0xA0, 0x2B, 0xC7, 0x9F} + literal("ABC")},
        {"nothing", {}},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer out;
        out.write("kept", 4);
        // Puts the cursor in the middle of the content, so that a reset to 0 or a move to the end
        // would be noticed.
        out.seek(2);
        // data() of an empty vector may be null, so a literal supplies a pointer that is not. This
        // case is about length 0; the null pointer has its own check below.
        const uint8_t* data = c.block.empty() ? reinterpret_cast<const uint8_t*>("") : c.block.data();
        BlockDecoding decoding = decompress_block(data, static_cast<int32_t>(c.block.size()), out);
        EXPECT_FALSE(decoding.compressed);
        EXPECT_EQ(decoding.fault, ReadFault());
        ASSERT_EQ(out.size(), 4);
        EXPECT_EQ(out.cursor(), 2);
        EXPECT_EQ(std::memcmp(out.data(), "kept", 4), 0);
    }
    Buffer out;
    EXPECT_FALSE(decompress_block(nullptr, 10, out).compressed);
    const Bytes valid = block(literal("ABC"));
    BlockDecoding negative = decompress_block(valid.data(), -1, out);
    EXPECT_FALSE(negative.compressed);
    EXPECT_EQ(negative.fault, ReadFault());
    EXPECT_EQ(out.size(), 0);
}

// The same Buffer is source and destination: 4 + 9 + 3 + 3 = 19 bytes of input give way to 8 + 8 +
// 6 = 22 bytes of output, and the cursor ends at 0.
TEST(Decompress, BufferTakesTheDecodedContentOrStaysAsItWas)
{
    const Bytes compressed = block(literal("ABCDEFGH") + copy(8, 8) + fill('-', 6));
    Buffer buffer;
    buffer.write(compressed.data(), static_cast<int32_t>(compressed.size()));
    BlockDecoding decoding = decompress_buffer(buffer);
    ASSERT_TRUE(decoding.compressed);
    ASSERT_EQ(decoding.fault, ReadFault());
    EXPECT_EQ(buffer.cursor(), 0);
    ASSERT_EQ(buffer.size(), 22);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 22), "ABCDEFGHABCDEFGH------");

    // Read unchanged when it is not a compressed block, cursor included.
    Buffer plain;
    plain.write("plain text", 10);
    plain.seek(3);
    EXPECT_FALSE(decompress_buffer(plain).compressed);
    EXPECT_EQ(plain.size(), 10);
    EXPECT_EQ(plain.cursor(), 3);
    EXPECT_EQ(std::memcmp(plain.data(), "plain text", 10), 0);

    // An empty result is an empty buffer.
    Buffer empty;
    // A long literal with count 0 is a valid token, so this is a success without bytes, not a
    // refusal.
    const Bytes nothing = block({0x00, 0x00, 0x00});
    empty.write(nothing.data(), static_cast<int32_t>(nothing.size()));
    BlockDecoding nothing_decoding = decompress_buffer(empty);
    ASSERT_TRUE(nothing_decoding.compressed);
    ASSERT_EQ(nothing_decoding.fault, ReadFault());
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(empty.cursor(), 0);
}

} // namespace
