// Whole archives read the way the setup program reads them: the walk from the
// trailer to the pieces, then every entry of the data area as it is decoded. One
// table of damaged archives, each with the fault it must give; natively and
// under Wine alike.
#include "archive/archive_header.h"
#include "archive/compressed_block.h"
#include "archive/data_area_check.h"
#include "archive/data_area_stream.h"
#include "archive/header_reader.h"
#include "core32/buffer.h"
#include "tests/common/memory_archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Byteset = std::vector<uint8_t>;

// Appends v as four bytes, lowest first, whatever the byte order of the host: 0x0102 becomes 02 01
// 00 00.
void put_u32(Byteset& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The zero is the only mark of where a text ends, so an empty text still takes one byte.
void put_text(Byteset& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

uint32_t checksum_of(const Byteset& bytes)
{
    return block_checksum(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Lays out one entry in reading order: name, type, attributes, content size, content, checksum of
// the content alone, six date words, label. For "a.txt" with two content bytes that is 6 + 12 + 2
// + 4 + 24 + 1 = 49 bytes, with the content starting at offset 18. Tests that damage an entry in
// place depend on these offsets.
Byteset entry(const std::string& name, const Byteset& content, uint32_t type = ENTRY_NORMAL)
{
    Byteset out;
    put_text(out, name);
    put_u32(out, type);
    put_u32(out, 0);
    put_u32(out, static_cast<uint32_t>(content.size()));
    out.insert(out.end(), content.begin(), content.end());
    put_u32(out, checksum_of(content));
    for (int field : {2024, 5, 6, 7, 8, 9})
        put_u32(out, static_cast<uint32_t>(field));
    put_text(out, "");
    return out;
}

// A compressed block of literals only, in long-literal tokens.
Byteset literal_block(const Byteset& decoded)
{
    Byteset block;
    put_u32(block, COMPRESSED_MAGIC);
    // Each token is a zero byte, a length in two bytes and the literal itself, so the decoded
    // bytes are cut at LONG_LITERAL_MAX. A run of 300 starts with 00 2C 01; empty input gives no
    // token at all.
    for (size_t at = 0; at < decoded.size();) {
        size_t n = std::min<size_t>(decoded.size() - at, LONG_LITERAL_MAX);
        block.push_back(0);
        block.push_back(static_cast<uint8_t>(n));
        block.push_back(static_cast<uint8_t>(n >> 8));
        block.insert(block.end(), decoded.begin() + at, decoded.begin() + at + n);
        at += n;
    }
    // Little or no decoded data can leave the block at or under the minimum size. The three zeros
    // spell one more long literal, of length 0, which lengthens the block without adding decoded
    // bytes.
    if (block.size() <= static_cast<size_t>(COMPRESSED_MIN_BLOCK))
        block.insert(block.end(), {0, 0, 0});
    return block;
}

// An installer made by hand: a stand-in stub, the preamble, an uncompressed
// header scrambled with its checksum as the key, the data area in pieces of at
// most piece bytes after the first, and the trailer.
struct Installer {
    uint32_t flags = FLAG_CHECKSUMS | FLAG_COMPRESSED;
    std::vector<Byteset> entries;
    Byteset stored_area;       // when set, used as the stored data area as it stands
    // The default keeps the whole area in the program file, since files() takes the smaller of
    // this and the size of the area.
    size_t first_piece = SIZE_MAX;
    // Must be above zero whenever first_piece is smaller than the area: files() advances by it,
    // and a step of 0 would never reach the end.
    size_t piece = 0;
    // Added to the size the header states while the stored bytes stay as they are, so 1 makes the
    // header claim one byte more than the pieces hold.
    int32_t data_size_change = 0;
    std::string start_menu;

    Byteset decoded_area() const
    {
        Byteset area;
        for (const Byteset& e : entries)
            area.insert(area.end(), e.begin(), e.end());
        return area;
    }

    // A hand-made area wins over the entries and is returned untouched, so any scrambling must
    // already be in it. An empty one counts as not set.
    Byteset stored() const
    {
        if (!stored_area.empty())
            return stored_area;
        if (!(flags & FLAG_COMPRESSED))
            return decoded_area();
        Byteset block = literal_block(decoded_area());
        // The key is the low byte of the block's length, 0x2C for 300 bytes, and must come from
        // the final length. That is why padding and appended tokens go in before this step.
        for (uint8_t& b : block)
            b ^= static_cast<uint8_t>(block.size() & 0xFF);
        return block;
    }

    // Returns the program first and the further pieces after it, so index 1 is Disk2.QVN and index
    // 2 is Disk3.QVN. Tests change the returned bytes directly.
    std::vector<Byteset> files() const
    {
        Byteset area = stored();
        Byteset header;
        put_u32(header, flags);
        for (int field : {2024, 1, 2, 3, 4, 5})
            put_u32(header, static_cast<uint32_t>(field));
        put_u32(header, 0); // stub checksum: the stub is not checked here
        put_u32(header, static_cast<uint32_t>(entries.size()));
        put_u32(header, static_cast<uint32_t>(static_cast<int32_t>(area.size()) + data_size_change));
        for (const char* text : {"Maker", "Product"})
            put_text(header, text);
        put_text(header, start_menu);
        // Eleven empty texts after publisher, product and start-menu folder complete the fourteen
        // of a header.
        for (int i = 0; i < 11; ++i)
            put_text(header, "");
        // Taken over the plain header, before scrambling: with FLAG_CHECKSUMS set, the key has to
        // equal the checksum of the unscrambled bytes.
        uint32_t key = checksum_of(header);
        Buffer scrambled;
        scrambled.write(header.data(), static_cast<int32_t>(header.size()));
        scrambled.xor_key(key);

        Byteset program = {'M', 'Z', 1, 2, 3, 4, 5, 6};
        // Noted before the preamble is appended, so it is 8, the place of the magic. The header
        // size then lies at 12, the key at 16 and the scrambled header from 20 on.
        const uint32_t offset = static_cast<uint32_t>(program.size());
        put_u32(program, ARCHIVE_MAGIC);
        put_u32(program, static_cast<uint32_t>(scrambled.size()));
        put_u32(program, key);
        program.insert(program.end(), scrambled.data(), scrambled.data() + scrambled.size());
        size_t first = std::min(first_piece, area.size());
        program.insert(program.end(), area.begin(), area.begin() + first);
        // The trailer follows the first piece and so forms the last four bytes of the program
        // file, where the damage cases overwrite it.
        put_u32(program, offset);
        std::vector<Byteset> out = {program};
        // When the first piece took everything this loop does not run and the program is the only
        // file. The last piece may be shorter than the others.
        for (size_t at = first; at < area.size(); at += piece)
            out.emplace_back(area.begin() + at, area.begin() + std::min(area.size(), at + piece));
        return out;
    }
};

// What the setup program's check finds, and the entries' contents when none.
struct Reading {
    ReadFault fault;
    std::vector<Byteset> contents;
};

// Runs the checks and then, only if they find nothing, decodes the same archive a second time to
// collect the contents. A reading with a fault therefore has no contents.
Reading read_all(const std::vector<Byteset>& files)
{
    Reading result;
    MemoryArchive archive(files);
    ArchiveLayout layout;
    // Each step relies on the layout filled in by the one before, and the first fault ends the
    // chain, so damage to the header is reported before damage to the pieces or the data.
    if ((result.fault = read_archive_layout(archive.program(), layout)) || (result.fault = find_pieces(archive, layout)) ||
        (result.fault = check_data_area(archive, layout, nullptr)))
        return result;
    // The second reading, as the files are stored: each content in pieces.
    DataAreaStream stream(archive, layout);
    EntryReader reader(stream, layout.header.flags);
    for (int32_t i = 0; i < layout.header.file_count; ++i) {
        FileEntry e;
        Byteset content;
        EXPECT_TRUE(reader.read_head(e).ok());
        const uint8_t* bytes = nullptr;
        // Each call points bytes at the next run of content and returns its length, so the run is
        // copied out before the next call. An empty entry skips the loop.
        for (int32_t n; (n = reader.read_content(&bytes, INT32_MAX)) > 0;)
            content.insert(content.end(), bytes, bytes + n);
        EXPECT_TRUE(reader.finish(e).ok());
        result.contents.push_back(content);
    }
    EXPECT_TRUE(stream.fault().ok());
    return result;
}

// Bytes that do not repeat in a short while, so that nothing lines up by chance.
Byteset noise(size_t n, uint32_t seed)
{
    Byteset out(n);
    for (uint8_t& b : out) {
        // Unsigned arithmetic wraps, so a seed gives the same bytes on each platform. The output
        // is taken from bits 16 to 23 because the low bits of such a generator repeat after a few
        // steps.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return out;
}

// Puts the kind and all three numbers into one string, so that a single comparison covers the
// whole fault and a failure shows it in full.
std::string text_of(const ReadFault& fault)
{
    return std::to_string(static_cast<int>(fault.kind)) + ":" + std::to_string(fault.a) + "," +
           std::to_string(fault.b) + "," + std::to_string(fault.c);
}

TEST(WholeArchive, GoodArchivesReadTheirEntriesWhateverThePieces)
{
    const Byteset big = noise(3 * 1024 * 1024 + 17, 7); // more than the reader's buffers hold
    struct Case {
        const char* what;
        uint32_t flags;
        size_t first_piece;
        size_t piece;
    };
    // The cases vary the flags and the cuts separately. In the last one the area of 3,145,890
    // bytes leaves 5 in the program and spreads the rest over 768 further files, so cuts fall
    // inside heads, contents and checksums alike.
    const Case cases[] = {
        {"compressed, one file", FLAG_CHECKSUMS | FLAG_COMPRESSED, SIZE_MAX, 0},
        {"stored, one file", FLAG_CHECKSUMS, SIZE_MAX, 0},
        {"compressed, odd pieces", FLAG_COMPRESSED, 1000, 777777},
        {"all of it in Disk2.QVN and on", FLAG_CHECKSUMS | FLAG_COMPRESSED, 0, 1500000},
        {"stored, pieces of 4 KiB + 1", 0, 5, 4097},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installer installer;
        installer.flags = c.flags;
        installer.first_piece = c.first_piece;
        installer.piece = c.piece;
        installer.entries = {entry("a.txt", {'a', 'b'}), entry("big.bin", big), entry("empty", {})};
        Reading reading = read_all(installer.files());
        ASSERT_TRUE(reading.fault.ok()) << text_of(reading.fault);
        ASSERT_EQ(reading.contents.size(), 3u);
        EXPECT_EQ(reading.contents[0], Byteset({'a', 'b'}));
        EXPECT_TRUE(reading.contents[1] == big);
        EXPECT_TRUE(reading.contents[2].empty());
    }
}

TEST(WholeArchive, BackReferencesReachAcrossTheDecodingWindow)
{
    // Every 4,000 bytes a copy of 131 bytes from as far back as a token may reach,
    // so that copies span the window's restarts.
    Byteset decoded = entry("far.bin", {});
    Byteset tokens;
    put_u32(tokens, COMPRESSED_MAGIC);
    Byteset content; // the entry's content as the tokens produce it
    Byteset output;  // everything decoded, the entry's head included
    // Adds a long literal to the tokens and the same bytes to both expected results, so tokens and
    // expectation stay in step. Its argument must fit a two-byte length.
    auto literal = [&](const Byteset& bytes) {
        tokens.push_back(0);
        tokens.push_back(static_cast<uint8_t>(bytes.size()));
        tokens.push_back(static_cast<uint8_t>(bytes.size() >> 8));
        tokens.insert(tokens.end(), bytes.begin(), bytes.end());
        content.insert(content.end(), bytes.begin(), bytes.end());
        output.insert(output.end(), bytes.begin(), bytes.end());
    };
    Byteset head;
    put_text(head, "far.bin");
    put_u32(head, ENTRY_NORMAL);
    put_u32(head, 0);
    const size_t size_at = head.size();
    put_u32(head, 0); // the content size, set below
    // A short literal: the token byte is the count itself, here 20 for the 8-byte name and three
    // words.
    tokens.push_back(static_cast<uint8_t>(head.size()));
    const size_t head_at = tokens.size();
    tokens.insert(tokens.end(), head.begin(), head.end());
    output = head;
    // A round adds 4,000 + 131 bytes, so the loop ends after 1,270 rounds with 5,246,370 bytes of
    // content.
    for (uint32_t round = 0; content.size() < 5 * 1024 * 1024; ++round) {
        literal(noise(4000, round));
        // Never into the entry's head, whose size field is set at the end.
        size_t distance = std::min<size_t>(DISTANCE_MAX, content.size());
        // A match is a negative token byte, the length less 4 negated, followed by the distance
        // less DISTANCE_MIN, low byte first.
        tokens.push_back(static_cast<uint8_t>(-(MATCH_MAX - 4)));
        tokens.push_back(static_cast<uint8_t>((distance - DISTANCE_MIN) & 0xFF));
        tokens.push_back(static_cast<uint8_t>((distance - DISTANCE_MIN) >> 8));
        // Copied into a separate vector first, since inserting a vector's own range into itself is
        // not allowed. The distance is at least 4,000, so the 131 source bytes all exist already.
        Byteset copy(output.end() - distance, output.end() - distance + MATCH_MAX);
        content.insert(content.end(), copy.begin(), copy.end());
        output.insert(output.end(), copy.begin(), copy.end());
    }
    // Fills in the size that was left at 0, now that it is known. Only the tokens are patched;
    // output keeps the 0, which is harmless because no copy reaches back that far.
    for (int i = 0; i < 4; ++i)
        tokens[head_at + size_at + i] = static_cast<uint8_t>(content.size() >> (8 * i));
    Byteset tail;
    put_u32(tail, checksum_of(content));
    for (int i = 0; i < 6; ++i)
        put_u32(tail, 0);
    put_text(tail, "");
    literal(tail);
    // The checksum, date and label went through the same lambda and so landed in content too; they
    // are cut off again before the comparison.
    content.resize(content.size() - tail.size());

    Installer installer;
    installer.entries = {decoded}; // one entry; its bytes come from the tokens below
    installer.stored_area = tokens;
    for (uint8_t& b : installer.stored_area)
        b ^= static_cast<uint8_t>(tokens.size() & 0xFF);
    installer.piece = 1 << 20;
    installer.first_piece = 12345;
    Reading reading = read_all(installer.files());
    ASSERT_TRUE(reading.fault.ok()) << text_of(reading.fault);
    ASSERT_EQ(reading.contents.size(), 1u);
    EXPECT_TRUE(reading.contents[0] == content);
}

TEST(WholeArchive, EachDamageGivesItsFault)
{
    const Byteset content = noise(300, 1);
    // Builds a fresh installer on each call, so one case's damage cannot leak into another.
    auto good = [&] {
        Installer installer;
        installer.entries = {entry("a.txt", content), entry("b.txt", content)};
        return installer;
    };
    using Files = std::vector<Byteset>;
    auto set_u32 = [](Byteset& bytes, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    const size_t preamble = 8; // the stand-in stub's length
    struct Case {
        const char* what;
        std::function<Files()> make;
        ReadFault fault;
    };
    // A case either patches the finished files or changes the installer before they are made. The
    // changed header byte is byte 30 of the header, inside the stub checksum: the flags stay
    // intact, the checksum test stays on, and the key no longer matches.
    const Case cases[] = {
        {"a bare program", [&] { Files f = good().files(); set_u32(f[0], f[0].size() - 4, 0); return f; },
         ReadFault::of(FaultKind::no_archive)},
        {"a negative trailer", [&] { Files f = good().files(); set_u32(f[0], f[0].size() - 4, 0xFFFFFFFF); return f; },
         ReadFault::corrupt(10)},
        {"a trailer past the end", [&] { Files f = good().files(); set_u32(f[0], f[0].size() - 4, 1u << 30); return f; },
         ReadFault::corrupt(20)},
        {"no magic", [&] { Files f = good().files(); f[0][preamble] ^= 1; return f; }, ReadFault::corrupt(20)},
        {"a header size of 0", [&] { Files f = good().files(); set_u32(f[0], preamble + 4, 0); return f; },
         ReadFault::corrupt(22)},
        {"a header past the end", [&] { Files f = good().files(); set_u32(f[0], preamble + 4, 1u << 20); return f; },
         ReadFault::corrupt(22)},
        {"a changed header byte", [&] { Files f = good().files(); f[0][preamble + 12 + 30] ^= 4; return f; },
         ReadFault::corrupt(25)},
        {"a start-menu folder outside Programs", [&] { Installer i = good(); i.start_menu = "..\\Startup"; return i.files(); },
         ReadFault::corrupt(120)},
        {"Disk2.QVN missing", [&] { Installer i = good(); i.first_piece = 100; i.piece = 1000; Files f = i.files(); f.pop_back(); return f; },
         ReadFault::of(FaultKind::piece_missing, 2)},
        {"Disk2.QVN empty", [&] { Installer i = good(); i.first_piece = 100; i.piece = 1000; Files f = i.files(); f[1].clear(); return f; },
         ReadFault::of(FaultKind::piece_empty, 2)},
        {"Disk3.QVN cut short of Disk2's length", [&] { Installer i = good(); i.first_piece = 10; i.piece = 200; Files f = i.files(); f[2].resize(150); return f; },
         ReadFault::corrupt(50)},
        {"the data size says more than the pieces hold", [&] { Installer i = good(); i.data_size_change = 1; return i.files(); },
         ReadFault::of(FaultKind::piece_missing, 2)},
        {"not a compressed block", [&] { Installer i = good(); i.stored_area = Byteset(40, 0x55); return i.files(); },
         ReadFault::corrupt(60)},
        {"a data area of five bytes", [&] { Installer i = good(); i.stored_area = {0xA0 ^ 5, 0x2B ^ 5, 0xC7 ^ 5, 0x9E ^ 5, 5}; return i.files(); },
         ReadFault::corrupt(60)},
        {"a back-reference before the start", [&] {
             Installer i = good();
             Byteset block;
             put_u32(block, COMPRESSED_MAGIC);
             // Three literal bytes are decoded, then a back-reference asks for more distance than
             // the three bytes there are.
             block.insert(block.end(), {3, 'a', 'b', 'c', 0xFF, 0x00, 0x00});
             for (uint8_t& b : block)
                 b ^= static_cast<uint8_t>(block.size());
             i.stored_area = block;
             return i.files();
         },
         ReadFault::of(FaultKind::bad_distance, 3, 4, 1)},
        {"a token past the block's end", [&] {
             Installer i = good();
             Byteset block;
             put_u32(block, COMPRESSED_MAGIC);
             // The block is 10 bytes long. The second literal token sits at offset 8 and claims 10
             // bytes from offset 9, so it would end at 19: hence the expected 19 and 10.
             block.insert(block.end(), {3, 'a', 'b', 'c', 10, 'x'});
             for (uint8_t& b : block)
                 b ^= static_cast<uint8_t>(block.size());
             i.stored_area = block;
             return i.files();
         },
         ReadFault::of(FaultKind::past_the_end, 19, 10)},
        {"a changed content byte", [&] {
             Installer i = good();
             // The head takes 18 bytes, so index 20 is the third content byte. The stored checksum
             // stays as it was and no longer fits.
             i.entries[1][20] ^= 1;
             return i.files();
         },
         ReadFault::corrupt(100)},
        {"an entry cut short", [&] { Installer i = good(); i.entries.pop_back(); Byteset e = entry("b.txt", content); e.resize(100); i.entries.push_back(e); return i.files(); },
         ReadFault::corrupt(90)},
        {"a damaged token after a bad entry: the data area first", [&] {
             Installer i = good();
             // An empty name is a fault of its own, but the expected result is that of the broken
             // token at the end of the block, although it comes later in the data.
             i.entries[0][0] = 0; // an empty name
             Byteset block = literal_block(i.decoded_area());
             block.insert(block.end(), {0xFF, 0x00}); // a back-reference cut short
             for (uint8_t& b : block)
                 b ^= static_cast<uint8_t>(block.size());
             i.stored_area = block;
             return i.files();
         },
         ReadFault::of(FaultKind::past_the_end, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files files = c.make();
        ReadFault fault = read_all(files).fault;
        EXPECT_EQ(fault.kind, c.fault.kind) << text_of(fault);
        // A zero in b marks the case whose exact numbers are not fixed in the table; there only
        // the kind and the order of the two positions are checked.
        if (c.fault.kind == FaultKind::past_the_end && c.fault.b == 0) {
            // Where it ends depends on the block: the last token's end, past the block's.
            EXPECT_GT(fault.a, fault.b);
            continue;
        }
        EXPECT_EQ(text_of(fault), text_of(c.fault));
    }
}

} // namespace
