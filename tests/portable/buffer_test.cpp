// Byte buffers: capacity policy, reads past the end, texts, writes, back-copies,
// the key scramble and the checksum.
#include "core32/buffer.h"

#include "core32/memory.h"
#include "core32/string.h"
#include "tests/portable/expect_fatal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a buffer holding exactly these bytes, ready for reading from the start. A write leaves
// the cursor behind the last byte, so it is set back to 0 here. Storage comes from one growing
// write, which reserves 64 bytes beyond the content: 70 bytes give a capacity of 134.
Buffer make_buffer(const Bytes& content)
{
    Buffer buffer;
    // An empty vector may hand out a null pointer. Skipping the write leaves the buffer without a
    // block, and seek(0) is still valid on it.
    if (!content.empty())
        buffer.write(content.data(), static_cast<int32_t>(content.size()));
    buffer.seek(0);
    return buffer;
}

// The length comes from strlen, so the text ends at its first zero byte and the terminator is not
// stored. Content with zero bytes inside has to go through the Bytes overload.
Buffer make_buffer(const char* text)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    return make_buffer(Bytes(p, p + std::strlen(text)));
}

// Copies up to the size, not the capacity, so stale bytes in the spare storage do not show up in
// comparisons. A buffer without a block gives an empty vector.
Bytes content(const Buffer& buffer)
{
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// Empty here means more than size 0: no block, no capacity and a cursor back at 0. A buffer that
// kept its storage with size 0 would fail this check.
void expect_empty(const Buffer& buffer, const char* what)
{
    EXPECT_EQ(buffer.data(), nullptr) << what;
    EXPECT_EQ(buffer.size(), 0) << what;
    EXPECT_EQ(buffer.capacity(), 0) << what;
    EXPECT_EQ(buffer.cursor(), 0) << what;
}

TEST(BufferStorage, NewAndReleasedBuffersOwnNothing)
{
    Buffer fresh;
    expect_empty(fresh, "default");
    Buffer none(0);
    expect_empty(none, "Buffer(0)");
    Buffer negative(-4);
    expect_empty(negative, "Buffer(-4)");

    Buffer sized(10);
    EXPECT_NE(sized.data(), nullptr);
    EXPECT_EQ(sized.size(), 10);
    // A new block gets 64 spare bytes: 10 + 64 = 74.
    EXPECT_EQ(sized.capacity(), 74);
    EXPECT_EQ(sized.cursor(), 0);
    // A cursor away from 0 is needed here, or the check after release() could not tell whether the
    // cursor was reset.
    sized.seek(7);
    sized.release();
    expect_empty(sized, "release");

    Buffer resized = make_buffer("abcdef");
    resized.seek(3);
    resized.resize(0);
    expect_empty(resized, "resize(0)");
    // An emptied buffer stays usable: this write allocates again and gives resize(-1) a block to
    // drop.
    resized.write("xy", 2);
    resized.resize(-1);
    expect_empty(resized, "resize(-1)");
}

// The block is kept when the new size fits and leaves at most 512 spare bytes; otherwise a new one
// of n + 64 bytes is taken. From capacity 1064, 552 bytes leave 512 spare and stay, while 551
// leave 513 and move to 551 + 64 = 615. The steps run on one buffer, so each one depends on the
// capacity left by the step before.
TEST(BufferStorage, ResizeFollowsTheCapacityPolicy)
{
    struct Step {
        int32_t n;
        int32_t capacity;
        bool same_block;
    };
    const Step steps[] = {
        {10, 74, true},    // the same size changes nothing
        {74, 74, true},    // fits
        {75, 139, false},  // one past the capacity
        {1, 139, true},    // 138 spare bytes are within the 512 slack
        {1000, 1064, false},
        {552, 1064, true}, // 1064 - 512 = 552: still kept
        {551, 615, false}, // 513 spare bytes: shrunk to n + 64
        {551, 615, true},
    };
    Buffer buffer(10); // 10 + 64
    buffer.seek(1);    // resizing must not move the cursor
    for (const Step& step : steps) {
        const uint8_t* before = buffer.data();
        // Marks the first byte before resizing, so that a reallocation which fails to copy is
        // noticed. Both sides use the same cast, since a value such as 1000 does not fit into a
        // byte.
        buffer.data()[0] = static_cast<uint8_t>(step.n);
        buffer.resize(step.n);
        EXPECT_EQ(buffer.size(), step.n) << "resize(" << step.n << ")";
        EXPECT_EQ(buffer.capacity(), step.capacity) << "resize(" << step.n << ")";
        if (step.same_block) {
            EXPECT_EQ(buffer.data(), before) << "resize(" << step.n << ") reallocated";
        }
        EXPECT_EQ(buffer.data()[0], static_cast<uint8_t>(step.n)) << "resize(" << step.n << ") lost content";
        EXPECT_EQ(buffer.cursor(), 1) << "resize(" << step.n << ") moved the cursor";
    }
}

TEST(BufferStorage, GrowingAndShrinkingKeepTheContent)
{
    Bytes pattern(300);
    // Steps of 7 modulo 256 repeat only after 256 bytes, so content copied from a slightly wrong
    // position would not match.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i * 7 + 1);
    Buffer buffer = make_buffer(pattern);
    buffer.resize(5000);
    EXPECT_EQ(Bytes(buffer.data(), buffer.data() + 300), pattern);
    // The capacity is 5064 by now. Keeping it for 100 bytes would leave 4964 spare, far over the
    // slack of 512, so the block shrinks to 100 + 64 = 164.
    buffer.resize(100); // reallocated smaller
    EXPECT_EQ(buffer.capacity(), 164);
    EXPECT_EQ(content(buffer), Bytes(pattern.begin(), pattern.begin() + 100));
}

// The result tells whether the block was reallocated, not whether the size grew: going from 10 to
// 50 raises the size but returns false, because 50 fits into 74. Smaller and negative requests
// leave size and capacity alone. After a true result, pointers taken from data() earlier are
// stale.
TEST(BufferStorage, EnsureSizeOnlyGrows)
{
    struct Step {
        int32_t n;
        bool reallocated;
        int32_t size;
        int32_t capacity;
    };
    const Step steps[] = {
        {5, false, 10, 74}, {-3, false, 10, 74}, {50, false, 50, 74},
        {74, false, 74, 74}, {75, true, 75, 139}, {20, false, 75, 139},
    };
    Buffer buffer(10);
    for (const Step& step : steps) {
        EXPECT_EQ(buffer.ensure_size(step.n), step.reallocated) << "ensure_size(" << step.n << ")";
        EXPECT_EQ(buffer.size(), step.size) << "ensure_size(" << step.n << ")";
        EXPECT_EQ(buffer.capacity(), step.capacity) << "ensure_size(" << step.n << ")";
    }
    // The first allocation counts as a reallocation too: 1 + 64 = 65.
    Buffer empty;
    EXPECT_TRUE(empty.ensure_size(1));
    EXPECT_EQ(empty.capacity(), 65);
}

// The cursor becomes the new size, but truncation never lengthens the content: a cursor beyond the
// size leaves the size as it is. With the cursor at 0 the block itself is given up.
TEST(BufferStorage, TruncateAtCursorDropsWhatLiesBehindIt)
{
    struct Case {
        int32_t cursor;
        int32_t size;
    };
    const Case cases[] = {{4, 4}, {10, 10}, {0, 0}};
    for (const Case& c : cases) {
        Buffer buffer = make_buffer("0123456789");
        buffer.seek(c.cursor);
        buffer.truncate_at_cursor();
        EXPECT_EQ(buffer.size(), c.size) << "cursor " << c.cursor;
        EXPECT_EQ(buffer.cursor(), c.cursor) << "cursor " << c.cursor;
    }
    Buffer past = make_buffer("0123456789");
    past.seek(8);
    uint8_t scratch[4];
    // seek() refuses positions beyond the size, so a short read is used to get there: it advances
    // by the full 4 bytes although just 2 are left.
    past.read(scratch, 4); // cursor 12, beyond the size
    past.truncate_at_cursor();
    EXPECT_EQ(past.size(), 10);
    EXPECT_EQ(past.cursor(), 12);

    Buffer gone = make_buffer("abc");
    // make_buffer left the cursor at 0, so this drops the whole content.
    gone.truncate_at_cursor();
    expect_empty(gone, "truncated at 0");
}

// Ownership passes with the block: after attach the buffer owns it, after detach the caller does.
// The memory comes from mem_alloc because the buffer will later reallocate or free it. The cursor
// lands at the end of the adopted bytes, so a following write appends.
TEST(BufferStorage, AttachAndDetachHandTheBlockOver)
{
    uint8_t* block = static_cast<uint8_t*>(mem_alloc(8));
    for (int i = 0; i < 8; ++i)
        block[i] = static_cast<uint8_t>('a' + i);

    Buffer buffer = make_buffer("old content");
    buffer.attach(block, 8);
    EXPECT_EQ(buffer.data(), block);
    EXPECT_EQ(buffer.size(), 8);
    EXPECT_EQ(buffer.capacity(), 8);
    EXPECT_EQ(buffer.cursor(), 8);
    EXPECT_TRUE(buffer.at_end());
    // An adopted block has no spare bytes, its capacity being 8 for 8 bytes, so a single byte
    // already forces a new block.
    buffer.write("!", 1); // grows the adopted block
    EXPECT_EQ(content(buffer), (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', '!'}));

    // Adopting the block it already owns keeps it.
    buffer.attach(buffer.data(), 4);
    EXPECT_EQ(content(buffer), (Bytes{'a', 'b', 'c', 'd'}));

    // The buffer forgets the block without freeing it; from here on the test must call mem_free
    // itself.
    uint8_t* taken = buffer.detach();
    expect_empty(buffer, "detach");
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(std::memcmp(taken, "abcd", 4), 0);
    mem_free(taken);

    buffer.attach(nullptr, 0);
    expect_empty(buffer, "attach(nullptr, 0)");
    EXPECT_EQ(buffer.detach(), nullptr);
}

// The block pointer and the cursor go over without copying bytes, and the source is left as empty
// as a new buffer. Assignment does the same to a target that already owns a block.
TEST(BufferStorage, MovingTakesTheBlock)
{
    Buffer source = make_buffer("abc");
    source.seek(1);
    const uint8_t* block = source.data();
    Buffer moved(std::move(source));
    expect_empty(source, "moved-from");
    EXPECT_EQ(moved.data(), block);
    EXPECT_EQ(moved.cursor(), 1);
    EXPECT_EQ(content(moved), (Bytes{'a', 'b', 'c'}));

    Buffer target = make_buffer("xyz");
    target = std::move(moved);
    expect_empty(moved, "moved-from by assignment");
    EXPECT_EQ(target.data(), block);
    EXPECT_EQ(content(target), (Bytes{'a', 'b', 'c'}));
}

#ifdef HAVE_EXPECT_FATAL
TEST(BufferStorageDeathTest, ImpossibleSizesAndBadAttachmentsEndTheProgram)
{
    Buffer buffer;
    // Adding the 64 spare bytes to INT32_MAX does not fit into int32_t, so the request has to end
    // as out of memory and not wrap to a small or negative size.
    EXPECT_FATAL(buffer.resize(INT32_MAX), "Out of memory");
    EXPECT_FATAL(buffer.attach(nullptr, 5), "buffer\\.cpp [0-9]+");
    // This block lies on the stack, so the buffer could never free it; the negative size must be
    // refused before it is adopted.
    uint8_t block[4] = {};
    EXPECT_FATAL(buffer.attach(block, -1), "buffer\\.cpp [0-9]+");
}
#endif

// Valid positions run from 0 to the size inclusive, the size itself being the end. A refused seek
// leaves the cursor where it was and does not clamp: seek(6) on 5 bytes stays at 2.
TEST(BufferCursor, SeekStaysWithinTheContent)
{
    struct Case {
        int32_t pos;
        bool ok;
        int32_t cursor;
        bool at_end;
    };
    const Case cases[] = {
        {0, true, 0, false}, {3, true, 3, false}, {5, true, 5, true},
        {-1, false, 2, false}, {6, false, 2, false}, {INT32_MIN, false, 2, false},
    };
    for (const Case& c : cases) {
        Buffer buffer = make_buffer("abcde");
        // Starting at 2 keeps an unchanged cursor distinct from one reset to 0 or moved to the
        // end.
        buffer.seek(2);
        EXPECT_EQ(buffer.seek(c.pos), c.ok) << "seek(" << c.pos << ")";
        EXPECT_EQ(buffer.cursor(), c.cursor) << "seek(" << c.pos << ")";
        EXPECT_EQ(buffer.at_end(), c.at_end) << "seek(" << c.pos << ")";
    }
    Buffer empty;
    EXPECT_TRUE(empty.at_end());
    EXPECT_TRUE(empty.seek(0));
    EXPECT_FALSE(empty.seek(1));
}

// A short read copies what is there, fills the rest with zeros, returns false and still moves the
// cursor by the full n. Reading 4 bytes at 4 of "ABCDEF" gives E, F and two zeros, and the cursor
// ends at 8, beyond the size of 6.
TEST(BufferRead, ShortReadsFillWithZerosAndCarryTheCursorOn)
{
    struct Case {
        int32_t start;
        int32_t n;
        bool ok;
        const char* expected; // n bytes, '0' for a zero byte
        int32_t cursor;
    };
    const Case cases[] = {
        {0, 4, true, "ABCD", 4},   {2, 4, true, "CDEF", 6},   {4, 4, false, "EF00", 8},
        {6, 4, false, "0000", 10}, {3, 6, false, "DEF000", 9}, {0, 6, true, "ABCDEF", 6},
        {5, 1, true, "F", 6},      {0, 0, true, "", 0},
    };
    for (const Case& c : cases) {
        Buffer buffer = make_buffer("ABCDEF");
        buffer.seek(c.start);
        uint8_t dest[16];
        // The 0xEE filling proves that the zeros were really written, and dest[n] serves as a
        // guard byte behind the requested range.
        std::memset(dest, 0xEE, sizeof dest);
        EXPECT_EQ(buffer.read(dest, c.n), c.ok) << "read " << c.n << " at " << c.start;
        std::string got;
        for (int32_t i = 0; i < c.n; ++i)
            got += dest[i] == 0 ? '0' : static_cast<char>(dest[i]);
        EXPECT_EQ(got, c.expected) << "read " << c.n << " at " << c.start;
        EXPECT_EQ(dest[c.n], 0xEE) << "read wrote more than " << c.n << " bytes";
        EXPECT_EQ(buffer.cursor(), c.cursor) << "read " << c.n << " at " << c.start;
        EXPECT_EQ(buffer.size(), 6);
    }
}

TEST(BufferRead, ReadingOnPastTheEndKeepsGivingZeros)
{
    Buffer buffer = make_buffer("ABCDEF");
    buffer.seek(4);
    uint8_t dest[4];
    EXPECT_FALSE(buffer.read(dest, 4));
    EXPECT_EQ(buffer.cursor(), 8);
    EXPECT_TRUE(buffer.at_end());
    std::memset(dest, 0xEE, sizeof dest);
    // The cursor is now 2 bytes beyond the size, so the count of remaining bytes would come out as
    // 6 - 8 = -2. It must be taken as 0 and not used as a copy length.
    EXPECT_FALSE(buffer.read(dest, 4));
    EXPECT_EQ(Bytes(dest, dest + 4), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(buffer.cursor(), 12);
    EXPECT_TRUE(buffer.at_end());
}

// Refused arguments also return false, but unlike a short read they leave both the cursor and the
// destination untouched. A null destination is accepted when nothing is asked for.
TEST(BufferRead, BadArgumentsChangeNothing)
{
    Buffer buffer = make_buffer("ABCDEF");
    buffer.seek(2);
    EXPECT_TRUE(buffer.read(nullptr, 0));
    EXPECT_FALSE(buffer.read(nullptr, 3));
    uint8_t dest[4] = {1, 2, 3, 4};
    EXPECT_FALSE(buffer.read(dest, -1));
    EXPECT_EQ(buffer.cursor(), 2);
    EXPECT_EQ(Bytes(dest, dest + 4), (Bytes{1, 2, 3, 4}));
}

TEST(BufferRead, WordsAreLittleEndianAndShortOnesReadAsZeros)
{
    Buffer buffer = make_buffer(Bytes{0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF});
    uint32_t u = 0;
    int32_t i = 0;
    EXPECT_TRUE(buffer.read_u32(u));
    EXPECT_EQ(u, 0x12345678u);
    EXPECT_TRUE(buffer.read_i32(i));
    EXPECT_EQ(i, -1);
    // Just FE FF is left; the two missing bytes become zeros, giving 0x0000FFFE. The value is
    // therefore positive and not sign-extended to -2.
    EXPECT_FALSE(buffer.read_i32(i));
    EXPECT_EQ(i, 0xFFFE);
    EXPECT_EQ(buffer.cursor(), 12);
    u = 7;
    EXPECT_FALSE(buffer.read_u32(u));
    EXPECT_EQ(u, 0u);
    EXPECT_EQ(buffer.cursor(), 16);
}

// True means that a terminator was found, and the cursor then stands behind it. Without one the
// rest of the content is still delivered, with false and the cursor at the size. For a, b, 0, c
// the first read gives "ab" at 3, the second "c" at 4 with false. skip_string must move and answer
// exactly as read_string does, hence the two buffers in step.
TEST(BufferRead, TextsEndAtTheirTerminatorOrAtTheEnd)
{
    struct Step {
        bool ok;
        const char* text;
        int32_t cursor;
    };
    struct Case {
        Bytes bytes;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {{'a', 'b', 0, 'c'}, {{true, "ab", 3}, {false, "c", 4}, {false, "", 4}}},
        {{0, 0, 'x'}, {{true, "", 1}, {true, "", 2}, {false, "x", 3}, {false, "", 3}}},
        {{'o', 'n', 'e', 0}, {{true, "one", 4}, {false, "", 4}}},
        {{}, {{false, "", 0}}},
    };
    for (const Case& c : cases) {
        Buffer reader = make_buffer(c.bytes);
        Buffer skipper = make_buffer(c.bytes);
        for (const Step& step : c.steps) {
            // The old text shows that the output is replaced even when the read fails.
            String out("previous");
            EXPECT_EQ(reader.read_string(out), step.ok) << "text " << step.text;
            EXPECT_STREQ(out.c_str(), step.text);
            EXPECT_EQ(reader.cursor(), step.cursor) << "text " << step.text;
            EXPECT_EQ(skipper.skip_string(), step.ok) << "skip of " << step.text;
            EXPECT_EQ(skipper.cursor(), step.cursor) << "skip of " << step.text;
        }
    }
}

// With the cursor already beyond the size, text reads must not pull it back to the end: it stays
// at 8 although the size is 3.
TEST(BufferRead, TextsAfterAShortReadAreEmpty)
{
    Buffer buffer = make_buffer(Bytes{'a', 0, 'b'});
    uint8_t dest[8];
    buffer.read(dest, 8);
    String out("previous");
    EXPECT_FALSE(buffer.read_string(out));
    EXPECT_TRUE(out.is_empty());
    EXPECT_FALSE(buffer.skip_string());
    EXPECT_EQ(buffer.cursor(), 8);
}

// The chain does not report failures. An unterminated last text still arrives, and a text that is
// missing altogether clears its target, so callers see an empty string and not the old value.
TEST(BufferRead, ChainedTextReads)
{
    Buffer buffer = make_buffer(Bytes{'P', 'u', 'b', 0, 'N', 'a', 'm', 'e', 0, 'v', '2'});
    String publisher, name, version, missing("previous");
    buffer >> publisher >> name >> version >> missing;
    EXPECT_STREQ(publisher.c_str(), "Pub");
    EXPECT_STREQ(name.c_str(), "Name");
    EXPECT_STREQ(version.c_str(), "v2");
    EXPECT_TRUE(missing.is_empty());
    EXPECT_EQ(buffer.cursor(), 11);
}

TEST(BufferWrite, WritesGrowTheBufferThroughTheCursor)
{
    Buffer buffer;
    buffer.write("0123456789", 10);
    EXPECT_EQ(buffer.size(), 10);
    EXPECT_EQ(buffer.capacity(), 74);
    EXPECT_EQ(buffer.cursor(), 10);

    buffer.seek(2);
    buffer.write("ab", 2); // overwrites inside
    EXPECT_EQ(buffer.size(), 10);
    EXPECT_EQ(buffer.cursor(), 4);
    buffer.seek(8);
    buffer.write_fill('z', 5); // runs past the end
    EXPECT_EQ(buffer.cursor(), 13);
    // write_space reserves the bytes, moves the cursor past them and leaves the filling to the
    // caller. The pointer has to be used before the next call that may reallocate.
    uint8_t* space = buffer.write_space(3);
    EXPECT_EQ(space, buffer.data() + 13);
    std::memcpy(space, "XYZ", 3);
    EXPECT_EQ(buffer.cursor(), 16);
    const char* expected = "01ab4567zzzzzXYZ";
    EXPECT_EQ(content(buffer), Bytes(expected, expected + 16));

    // Nothing to write does nothing, whatever the source.
    buffer.write(nullptr, 0);
    buffer.write("q", -1);
    buffer.write_fill('q', 0);
    buffer.write_fill('q', -5);
    EXPECT_EQ(content(buffer), Bytes(expected, expected + 16));
    EXPECT_EQ(buffer.cursor(), 16);

    Bytes big(70, 0x11);
    // 16 + 70 = 86 bytes are needed, so the new block has 86 + 64 = 150 and the first 16 bytes
    // must be carried over.
    buffer.write(big.data(), 70); // 86 bytes do not fit into 74
    EXPECT_EQ(buffer.size(), 86);
    EXPECT_EQ(buffer.capacity(), 150);
    EXPECT_EQ(std::memcmp(buffer.data(), expected, 16), 0);
}

// Bytes between the old size and the cursor become content as soon as something is written behind
// them. They are zeroed at that point, or old storage would leak into the result: here positions 2
// to 5 would still read 0xEE.
TEST(BufferWrite, WritingAfterAShortReadZeroesTheGap)
{
    Buffer buffer;
    buffer.write_fill(0xEE, 60);
    buffer.resize(2); // the storage stays and still holds 0xEE behind the size
    // Resizing left the cursor at 60, so it has to be brought back to the end of the content
    // first.
    buffer.seek(2);
    uint8_t dest[4];
    buffer.read(dest, 4);
    ASSERT_EQ(buffer.cursor(), 6);
    buffer.write("Z", 1);
    EXPECT_EQ(content(buffer), (Bytes{0xEE, 0xEE, 0, 0, 0, 0, 'Z'}));
    EXPECT_EQ(buffer.cursor(), 7);
}

#ifdef HAVE_EXPECT_FATAL
// Asking write_space for no bytes ends the program, whereas write and write_fill ignore counts of
// 0 or less. A caller that computes a length must check it before calling write_space.
TEST(BufferWriteDeathTest, EmptySpaceAndMissingSourceAreInternalErrors)
{
    Buffer buffer;
    EXPECT_FATAL(buffer.write_space(0), "buffer\\.cpp [0-9]+");
    EXPECT_FATAL(buffer.write_space(-1), "buffer\\.cpp [0-9]+");
    EXPECT_FATAL(buffer.write(nullptr, 1), "buffer\\.cpp [0-9]+");
}
#endif

// Copies count bytes from an absolute offset to the cursor and advances it. The rule is offset >=
// 0, count > 0 and offset + count <= cursor, so source and target never overlap. With the cursor
// at 6, offset 2 and count 4 end exactly at 6 and pass; offset 3 ends at 7 and is refused. A
// refusal changes neither content nor cursor. The INT32_MAX cases need a test that does not
// overflow when adding.
TEST(BufferCopyWithin, SourceMustEndAtOrBeforeTheCursor)
{
    struct Case {
        int32_t cursor;
        int32_t offset;
        int32_t count;
        bool ok;
        const char* result;
        int32_t cursor_after;
    };
    const Case cases[] = {
        {6, 2, 4, true, "abcdefcdef", 10}, // source ends exactly at the cursor
        {6, 3, 4, false, "abcdef", 6},     // one byte past the cursor
        {4, 2, 2, true, "abcdcd", 6},      // overwrites behind the cursor
        {4, 3, 2, false, "abcdef", 4},     // length beyond distance: refused, not repeated
        {6, 0, 6, true, "abcdefabcdef", 12},
        {6, -1, 2, false, "abcdef", 6},
        {6, 0, 0, false, "abcdef", 6},
        {6, 0, -2, false, "abcdef", 6},
        {0, 0, 1, false, "abcdef", 0},
        {6, INT32_MAX, 1, false, "abcdef", 6},
        {6, 1, INT32_MAX, false, "abcdef", 6},
    };
    for (const Case& c : cases) {
        Buffer buffer = make_buffer("abcdef");
        buffer.seek(c.cursor);
        EXPECT_EQ(buffer.copy_within(c.offset, c.count), c.ok)
            << "copy_within(" << c.offset << ", " << c.count << ") at " << c.cursor;
        const char* r = c.result;
        EXPECT_EQ(content(buffer), Bytes(r, r + std::strlen(r)))
            << "copy_within(" << c.offset << ", " << c.count << ") at " << c.cursor;
        EXPECT_EQ(buffer.cursor(), c.cursor_after);
    }
}

// The source range 0 to 2 is valid by itself; the copy is refused because the cursor lies beyond
// the content. A plain write at such a position would fill the gap instead.
TEST(BufferCopyWithin, CursorPastTheEndIsRefused)
{
    Buffer buffer = make_buffer("abcdef");
    buffer.seek(4);
    uint8_t dest[4];
    buffer.read(dest, 4); // cursor 8, size 6
    EXPECT_FALSE(buffer.copy_within(0, 2));
    EXPECT_EQ(buffer.size(), 6);
    EXPECT_EQ(buffer.cursor(), 8);
}

// Growing may free the old block, so the source address has to be worked out from the offset after
// the growth, not before it.
TEST(BufferCopyWithin, CopyThatReallocatesCopiesFromTheNewBlock)
{
    Bytes pattern(70);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i + 1);
    Buffer buffer = make_buffer(pattern);
    // 70 + 64 = 134. The test proves something only if 140 bytes do not fit, hence the hard stop
    // here.
    ASSERT_EQ(buffer.capacity(), 134);
    buffer.seek(70);
    ASSERT_TRUE(buffer.copy_within(0, 70)); // 140 bytes need a new block
    EXPECT_EQ(buffer.capacity(), 204);
    Bytes doubled = pattern;
    doubled.insert(doubled.end(), pattern.begin(), pattern.end());
    EXPECT_EQ(content(buffer), doubled);
    EXPECT_EQ(buffer.cursor(), 140);
}

// Byte i is combined with key byte i % 4, counted from the lowest, so the fifth byte starts again
// with 0x11. A tail shorter than four bytes uses just the low key bytes. In the last case 0x0F ^
// 0x22 gives 0x2D.
TEST(BufferScramble, XorKeyUsesTheKeyBytesLowestFirst)
{
    const uint32_t key = 0x44332211;
    struct Case {
        Bytes plain;
        Bytes scrambled;
    };
    const Case cases[] = {
        {{}, {}},
        {{0}, {0x11}},
        {{0, 0, 0}, {0x11, 0x22, 0x33}},
        {{0, 0, 0, 0}, {0x11, 0x22, 0x33, 0x44}},
        {{0, 0, 0, 0, 0, 0}, {0x11, 0x22, 0x33, 0x44, 0x11, 0x22}},
        {{0xFF, 0x0F, 0xF0, 0x44, 0x11, 0x00, 0x33}, {0xEE, 0x2D, 0xC3, 0x00, 0x00, 0x22, 0x00}},
    };
    for (const Case& c : cases) {
        Buffer buffer = make_buffer(c.plain);
        buffer.xor_key(key);
        EXPECT_EQ(content(buffer), c.scrambled) << c.plain.size() << " bytes";
        // XOR undoes itself, provided the second pass starts with the same key byte at the first
        // position.
        buffer.xor_key(key);
        EXPECT_EQ(content(buffer), c.plain) << c.plain.size() << " bytes: twice did not restore";
    }
}

// The cursor is still at 10 here, so the operations go by the size and ignore the cursor. Each of
// the five bytes becomes 0x01 ^ 0xFF ^ 0x0F = 0xF1. The checksum adds one word 0xF1F1F1F1, the
// tail byte as -15 and the length 5.
TEST(BufferScramble, OperationsStopAtTheSize)
{
    Buffer buffer;
    buffer.write_fill(0x01, 10);
    buffer.resize(5); // the storage keeps bytes 5 to 9
    buffer.xor_key(0xFFFFFFFF);
    buffer.xor_bytes(0x0F);
    EXPECT_EQ(buffer.checksum(), 0x79E2BC9Du + 0xF1F1F1F1u + static_cast<uint32_t>(-15) + 5u);
    // Growing within the capacity does not clear the regained bytes, which is how the untouched
    // 0x01 values become visible.
    buffer.resize(10);
    EXPECT_EQ(content(buffer), (Bytes{0xF1, 0xF1, 0xF1, 0xF1, 0xF1, 1, 1, 1, 1, 1}));
}

TEST(BufferScramble, XorBytesFlipsEveryByte)
{
    Buffer buffer = make_buffer(Bytes{0x00, 0x0F, 0xF0, 0xFF});
    buffer.xor_bytes(0xFF);
    EXPECT_EQ(content(buffer), (Bytes{0xFF, 0xF0, 0x0F, 0x00}));
    buffer.xor_bytes(0);
    EXPECT_EQ(content(buffer), (Bytes{0xFF, 0xF0, 0x0F, 0x00}));
    // There is no block behind an empty buffer, so both operations must do nothing and must not
    // allocate.
    Buffer empty;
    empty.xor_bytes(0x55);
    empty.xor_key(0x55555555);
    expect_empty(empty, "scrambled empty buffer");
}

// The sum starts from a fixed value, adds whole little-endian words, then the one to three
// left-over bytes as signed values, then the length, all modulo 2^32. For 1, 2, 3, 4, 5, 0xFF,
// 0x80: 0x79E2BC9D + 0x04030201 = 0x7DE5BE9E, the tail adds 5 - 1 - 128 = -124, and the length 7
// gives 0x7DE5BE29. Treating tail bytes as unsigned would change the result from 0x80 upwards.
TEST(BufferChecksum, SumsWordsSignedTailBytesAndLength)
{
    struct Case {
        Bytes bytes;
        uint32_t sum;
    };
    const Case cases[] = {
        {{}, 0x79E2BC9D},
        {{0x80}, 0x79E2BC9Du - 128 + 1},
        {{0xFF}, 0x79E2BC9D},                  // -1, then the length 1
        {{0x7F}, 0x79E2BD1D},
        {{1, 2, 3, 4}, 0x7DE5BEA2},            // 0x04030201 + 4
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0x79E2BCA0}, // wraps: 0xFFFFFFFF + 4 = 3
        {{0, 0, 0, 0x90}, 0x09E2BCA1},         // wraps
        {{1, 2, 3, 4, 5, 0xFF, 0x80}, 0x7DE5BE29},
        {{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}, 0x3A833D05},
    };
    for (const Case& c : cases) {
        Buffer buffer = make_buffer(c.bytes);
        EXPECT_EQ(buffer.checksum(), c.sum) << c.bytes.size() << " bytes";
    }
}

} // namespace
