// Reading the header block and the file entries: the reader's results for good
// bytes and for each kind of damage. Natively and under Wine alike.
#include "archive/archive_header.h"
#include "archive/compressed_block.h"
#include "archive/corrupt_archive.h"
#include "archive/data_area_check.h"
#include "archive/data_area_stream.h"
#include "archive/file_entry.h"
#include "archive/name_rules.h"
#include "archive/header_reader.h"
#include "tests/common/memory_archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Little-endian bytes for hand-made fixtures.
struct Bytes {
    // Public so that a test can damage a finished fixture directly, by cutting it with resize or
    // flipping a byte through back().
    std::vector<uint8_t> bytes;
    // Takes the value apart by shifts, so the result does not depend on the byte order of the
    // machine: 1234 (0x4D2) becomes D2 04 00 00. Returning the object lets a fixture be written as
    // one chain in the order of the format.
    Bytes& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    // The zero byte ends the text, and there is no length before it, so an empty text still takes
    // one byte.
    Bytes& text(const std::string& s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return *this;
    }
    // Adds neither a length nor a terminator, which makes it fit for file content, for text cut
    // off before its zero byte and for joining whole entries.
    Bytes& raw(const std::vector<uint8_t>& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // A date is six 32-bit values, 24 bytes, from the year down to the second.
    Bytes& date(int y, int mo, int d, int h, int mi, int s)
    {
        for (int v : {y, mo, d, h, mi, s})
            u32(static_cast<uint32_t>(v));
        return *this;
    }
    // Builds a fresh Buffer on each call, so a test can scramble or read one copy while the
    // fixture keeps its plain bytes. An empty fixture skips the write, since data() of an empty
    // vector may be null.
    Buffer buffer() const
    {
        Buffer b;
        if (!bytes.empty())
            b.write(bytes.data(), static_cast<int32_t>(bytes.size()));
        // Writing leaves the position behind the last byte; the reader has to start at the first.
        b.seek(0);
        return b;
    }
};

// The fourteen texts in the order the header stores them. They all differ, so two fields read in
// the wrong order show up as a mismatch.
const char* const HEADER_TEXTS[] = {"Publisher", "Product",  "Menu",  "Dir",   "2.5",   "Key\\Sub",  "Welcome",
                                    "License",   "Readme",   "pre",   "post",  "exit",  "unpre",     "unpost"};

// The fixed part takes 40 bytes: flags, a date of 24 bytes, stub checksum, file count (3) and data
// size (1234). The texts follow it directly.
Bytes header_bytes(uint32_t flags)
{
    Bytes b;
    b.u32(flags).date(1999, 2, 10, 9, 5, 7).u32(0xCAFEBABE).u32(3).u32(1234);
    for (const char* text : HEADER_TEXTS)
        b.text(text);
    return b;
}

// The checksum comes from Buffer itself, so the tests built on it check that a mismatch is
// noticed, not which algorithm yields the value.
uint32_t checksum_of(const Bytes& b)
{
    return b.buffer().checksum();
}

TEST(ReadHeader, ReadsEveryFieldOfAScrambledHeader)
{
    Bytes decoded = header_bytes(FLAG_UNINSTALLABLE);
    // Without FLAG_CHECKSUMS the key is not compared with the header's checksum, so an arbitrary
    // one will do here.
    const uint32_t key = 0x11223344;
    Buffer block = decoded.buffer();
    block.xor_key(key);

    ArchiveHeader header;
    read_header(block, key, header);
    EXPECT_EQ(header.flags, FLAG_UNINSTALLABLE);
    EXPECT_EQ(header.archive_date.year, 1999);
    EXPECT_EQ(header.archive_date.second, 7);
    EXPECT_EQ(header.stub_checksum, 0xCAFEBABEu);
    EXPECT_EQ(header.file_count, 3);
    EXPECT_EQ(header.data_size, 1234);
    // Pointers to the fields in the order of HEADER_TEXTS, which the loop below relies on: entry i
    // of one array is compared with entry i of the other. A text added to the format has to be
    // added to both, at the same place, and to the count of 14.
    const String* texts[] = {&header.publisher,           &header.product_name,       &header.product_start_menu,
                             &header.default_dir,         &header.version,            &header.product_registry_key,
                             &header.welcome_text,        &header.license_text,       &header.readme_text,
                             &header.pre_install_batch,   &header.post_install_batch, &header.exit_batch,
                             &header.pre_uninstall_batch, &header.post_uninstall_batch};
    for (size_t i = 0; i < 14; ++i)
        EXPECT_STREQ(texts[i]->c_str(), HEADER_TEXTS[i]) << i;
}

TEST(ReadHeader, ExpandsACompressedHeader)
{
    Bytes decoded;
    // 46 bytes in all: 40 of fixed fields and six for "Maker" with its zero. The texts after the
    // publisher are left out on purpose and must read as empty.
    decoded.u32(FLAG_AUTOMATIC).date(2000, 1, 1, 0, 0, 0).u32(0).u32(0).u32(0).text("Maker");
    // One long literal of the whole header.
    Bytes block;
    block.u32(COMPRESSED_MAGIC);
    // A zero control byte starts a long literal, and its length follows in two bytes, low byte
    // first: here 0, 46, 0 and then the 46 bytes themselves.
    block.bytes.push_back(0);
    block.bytes.push_back(static_cast<uint8_t>(decoded.bytes.size()));
    block.bytes.push_back(static_cast<uint8_t>(decoded.bytes.size() >> 8));
    block.raw(decoded.bytes);
    const uint32_t key = 0xA5A5A5A5;
    Buffer stored = block.buffer();
    // The header is compressed first and scrambled afterwards, magic included, so the reader has
    // to undo the key before it can tell that the block is compressed.
    stored.xor_key(key);

    ArchiveHeader header;
    read_header(stored, key, header);
    EXPECT_EQ(header.flags, FLAG_AUTOMATIC);
    EXPECT_EQ(header.archive_date.year, 2000);
    EXPECT_STREQ(header.publisher.c_str(), "Maker");
    EXPECT_STREQ(header.product_name.c_str(), "");
}

// Only the four bytes of the flags are there. The publisher is filled beforehand to show that the
// reader clears a field it finds no bytes for, rather than leaving the old value.
TEST(ReadHeader, AHeaderThatEndsEarlyReadsAsZerosAndEmptyTexts)
{
    Bytes decoded;
    decoded.u32(FLAG_NO_FILE_LIST);
    Buffer block = decoded.buffer();
    ArchiveHeader header;
    header.publisher = "left over";
    // The block was never scrambled, which a key of 0 stands for.
    read_header(block, 0, header);
    EXPECT_EQ(header.flags, FLAG_NO_FILE_LIST);
    EXPECT_EQ(header.archive_date.month, 0);
    EXPECT_EQ(header.file_count, 0);
    EXPECT_EQ(header.data_size, 0);
    EXPECT_TRUE(header.publisher.is_empty());
    EXPECT_TRUE(header.post_uninstall_batch.is_empty());
}

// A field that the end cuts through keeps the bytes that are there: a date whose
// year has two of its bytes, a last text without its terminator.
TEST(ReadHeader, AFieldCutByTheEndKeepsItsBytesThere)
{
    Bytes cut_date;
    // D0 07 are the low two bytes of the year: 0x07D0 is 2000, with the two lost upper bytes
    // counting as zero.
    cut_date.u32(FLAG_NO_FILE_LIST).raw({0xD0, 0x07});
    Buffer block = cut_date.buffer();
    ArchiveHeader header;
    // Set to something other than 0, so that the 0 expected below must have been written by the
    // reader.
    header.archive_date.month = 7;
    EXPECT_TRUE(read_header(block, 0, header).ok());
    EXPECT_EQ(header.archive_date.year, 2000);
    EXPECT_EQ(header.archive_date.month, 0);
    EXPECT_EQ(header.stub_checksum, 0u);

    Bytes cut_text;
    // The fixed fields are complete and the end falls inside the second text, after "Pro". The
    // later texts have no bytes at all, so the default folder set below must be emptied.
    cut_text.u32(0).date(2000, 1, 1, 0, 0, 0).u32(0).u32(3).u32(0).text("Maker").raw({'P', 'r', 'o'});
    Buffer text_block = cut_text.buffer();
    ArchiveHeader texts;
    texts.default_dir = "left over";
    EXPECT_TRUE(read_header(text_block, 0, texts).ok());
    EXPECT_EQ(texts.file_count, 3);
    EXPECT_STREQ(texts.publisher.c_str(), "Maker");
    EXPECT_STREQ(texts.product_name.c_str(), "Pro");
    EXPECT_TRUE(texts.default_dir.is_empty());
}

// The key has two uses when FLAG_CHECKSUMS is set: it unscrambles the header, and the checksum of
// the unscrambled bytes must equal it.
TEST(ReadHeader, WithChecksumsTheKeyMustBeTheHeadersChecksum)
{
    Bytes decoded = header_bytes(FLAG_CHECKSUMS);
    // Taken from the plain bytes, before the scrambling that uses it.
    uint32_t key = checksum_of(decoded);
    Buffer good = decoded.buffer();
    good.xor_key(key);
    ArchiveHeader header;
    read_header(good, key, header);
    EXPECT_STREQ(header.product_name.c_str(), "Product");

    Bytes damaged = decoded;
    // The last byte is the zero that ends "unpost"; it becomes 1. The flags stay intact, so the
    // reader still sees that it has to compare checksums.
    damaged.bytes.back() ^= 1; // a changed byte after the flags
    Buffer block = damaged.buffer();
    // Scrambled with the key of the undamaged header: the block unscrambles to the damaged bytes,
    // whose checksum no longer matches the key, which is code 25.
    block.xor_key(key);
    ArchiveHeader h;
    EXPECT_EQ(read_header(block, key, h).code(), 25);
}

TEST(ReadHeader, AStartMenuFolderThatLeavesProgramsIsCorrupt)
{
    // Three ways out of the folder: parent components, a drive and a leading separator. The folder
    // is the third text of the header, after publisher and product.
    for (const char* folder : {"..\\..\\Startup", "C:\\Evil", "\\Evil"}) {
        Bytes decoded;
        decoded.u32(0).date(2000, 1, 1, 0, 0, 0).u32(0).u32(0).u32(0).text("Maker").text("Product").text(folder);
        Buffer block = decoded.buffer();
        ArchiveHeader header;
        EXPECT_EQ(read_header(block, 0, header).code(), 120) << folder;
    }
    // A separator alone is no reason to refuse: a folder inside a folder stays below Programs and
    // is kept as it was written.
    Bytes nested;
    nested.u32(0).date(2000, 1, 1, 0, 0, 0).u32(0).u32(0).u32(0).text("Maker").text("Product").text("Maker\\Product");
    Buffer block = nested.buffer();
    ArchiveHeader header;
    read_header(block, 0, header);
    EXPECT_STREQ(header.product_start_menu.c_str(), "Maker\\Product");
}

// Writes one entry in the order of the data area: name, type, attributes, size, content, checksum,
// date, label. Size and checksum are parameters of their own, not derived from the content, so
// that a test can make them disagree with it. The desktop shortcut bit is set in every entry,
// which is what makes the label of a normal or startup entry count as a file name.
Bytes entry_bytes(const std::string& name, uint32_t type, int32_t size, const std::vector<uint8_t>& content,
                  uint32_t checksum, const std::string& label = "Label")
{
    Bytes b;
    b.text(name).u32(type).u32(ATTR_DESKTOP_SHORTCUT).u32(static_cast<uint32_t>(size)).raw(content);
    b.u32(checksum).date(2001, 3, 4, 5, 6, 7).text(label);
    return b;
}

// Goes through raw, so no terminator gets into the sum; empty content has a checksum as well,
// which an empty file's entry must carry.
uint32_t content_checksum(const std::vector<uint8_t>& content)
{
    Bytes b;
    b.raw(content);
    return checksum_of(b);
}

// A decoded data area in memory, read as an uncompressed data area in one piece.
class AreaReader {
public:
    // The members depend on one another in the order of their declaration: the stream takes the
    // archive and the finished layout, the reader takes the stream.
    AreaReader(const Bytes& area, uint32_t flags)
        : files_({area.bytes}), made_(make_layout(layout_, area, flags)), stream_(files_, made_),
          reader_(stream_, flags)
    {
    }
    // The next entry, its content gathered in pieces.
    ReadFault read(FileEntry& entry, std::vector<uint8_t>* content = nullptr)
    {
        // A ReadFault converts to true when there is a fault, the opposite of ok(). After a fault
        // in the head there is no content to read, so the entry ends here.
        if (ReadFault fault = reader_.read_head(entry))
            return fault;
        const uint8_t* bytes = nullptr;
        // Asks for at most seven bytes at a time, so longer content arrives in several pieces, and
        // copies each before asking for the next. The loop stops at zero or a negative count
        // without telling them apart; the verdict is left to finish.
        for (int32_t n; (n = reader_.read_content(&bytes, 7)) > 0;) {
            if (content)
                content->insert(content->end(), bytes, bytes + n);
        }
        // Has to come after the content: checksum, date and label are stored behind it, and the
        // next entry starts behind them. It is called even when the caller did not want the
        // content.
        return reader_.finish(entry);
    }
    // With a code pointer the caller expects a fault and judges the code itself; without one any
    // fault fails the test. The entry is returned in both cases, so after a fault its fields may
    // be incomplete.
    FileEntry next(uint32_t* code = nullptr)
    {
        FileEntry entry;
        ReadFault fault = read(entry);
        if (code)
            *code = static_cast<uint32_t>(fault.code());
        else
            EXPECT_TRUE(fault.ok()) << "code " << fault.code();
        return entry;
    }
    // Lets a test check that the entries used up the area exactly, with no byte left over.
    int64_t position() const { return stream_.position(); }

private:
    static ArchiveLayout& make_layout(ArchiveLayout& layout, const Bytes& area, uint32_t flags)
    {
        // The area is stored plain whatever the test passes, so the compression bit is taken out
        // of the layout's flags. The EntryReader still gets the flags unchanged.
        layout.header.flags = flags & ~FLAG_COMPRESSED;
        // Stored size and first piece are equal, which makes the area a single piece.
        layout.first_piece_size = layout.stored_size = static_cast<int64_t>(area.bytes.size());
        return layout;
    }
    MemoryArchive files_;
    ArchiveLayout layout_;
    // Initialising this reference is what runs make_layout. Members are initialised in the order
    // of their declaration, so it must stay after layout_, which it fills, and before stream_,
    // which is built from it.
    const ArchiveLayout& made_;
    DataAreaStream stream_;
    EntryReader reader_;
};

TEST(ReadFileEntry, ReadsEntriesInSequence)
{
    std::vector<uint8_t> content = {'h', 'e', 'l', 'l', 'o'};
    Bytes area = entry_bytes("bin\\tool.exe", ENTRY_STARTUP, 5, content, content_checksum(content), "Tool");
    // The second entry is found only if the first was read to its exact end, since nothing marks
    // where an entry begins. Its size of 0 and its empty label are both valid.
    area.raw(entry_bytes("empty.txt", ENTRY_NORMAL, 0, {}, content_checksum({}), "").bytes);
    AreaReader data(area, FLAG_CHECKSUMS);

    FileEntry first;
    std::vector<uint8_t> first_content;
    ASSERT_TRUE(data.read(first, &first_content).ok());
    EXPECT_STREQ(first.name.c_str(), "bin\\tool.exe");
    EXPECT_EQ(first.type, ENTRY_STARTUP);
    EXPECT_EQ(first.attributes, ATTR_DESKTOP_SHORTCUT);
    ASSERT_EQ(first.content_size, 5);
    EXPECT_EQ(first_content, content);
    EXPECT_EQ(first.date.year, 2001);
    EXPECT_EQ(first.date.second, 7);
    EXPECT_STREQ(first.label.c_str(), "Tool");

    FileEntry second = data.next();
    EXPECT_STREQ(second.name.c_str(), "empty.txt");
    EXPECT_EQ(second.content_size, 0);
    // Both entries are read, so the position must be the size of the whole area.
    EXPECT_EQ(data.position(), static_cast<int64_t>(area.bytes.size()));
}

TEST(ReadFileEntry, LabelsThatNameNoShortcutAreNotPaths)
{
    std::vector<uint8_t> content = {1, 2, 3};
    uint32_t good = content_checksum(content);
    // A font's label is its display name and a shared file's is ignored: neither is joined to a folder.
    for (uint32_t type : {ENTRY_FONT, ENTRY_SHARED}) {
        // The colon would be refused in a file name, so the label comes through only because it is
        // not checked as one.
        AreaReader data(entry_bytes("a.ttf", type, 3, content, good, "Font: Bold (TrueType)"), FLAG_CHECKSUMS);
        EXPECT_STREQ(data.next().label.c_str(), "Font: Bold (TrueType)");
    }
    // The shortcut bit is set here too, yet an empty label is accepted, unlike an empty name.
    AreaReader unlabelled(entry_bytes("a.exe", ENTRY_NORMAL, 3, content, good, ""), FLAG_CHECKSUMS);
    EXPECT_TRUE(unlabelled.next().label.is_empty());
}

TEST(ReadFileEntry, WithoutTheChecksumFlagChangedContentIsAccepted)
{
    std::vector<uint8_t> content = {1, 2, 3};
    // The stored checksum is plainly not that of 1, 2, 3; with flags of 0 it is not compared.
    AreaReader data(entry_bytes("a.bin", ENTRY_SHARED, 3, content, 0xDEADBEEF), 0);
    EXPECT_EQ(data.next().content_size, 3);
}

TEST(ReadFileEntry, EachMalformedEntryHasItsCode)
{
    std::vector<uint8_t> content = {1, 2, 3};
    uint32_t good = content_checksum(content);
    struct Case {
        const char* what;
        Bytes bytes;
        int code;
    };
    Bytes truncated = entry_bytes("a.bin", ENTRY_NORMAL, 3, content, good);
    truncated.bytes.resize(truncated.bytes.size() - 40); // cut into the content
    Bytes short_area;
    short_area.text("x"); // a name, then nothing at all
    // Apart from the checksum case, which adds one, the three bytes of content come with their
    // right checksum, so a case about a name or a label cannot pass or fail because of code 100.
    const Case cases[] = {
        {"empty name", entry_bytes("", ENTRY_NORMAL, 3, content, good), 70},
        {"negative size", entry_bytes("a.bin", ENTRY_NORMAL, -1, {}, good), 80},
        {"content past the end", truncated, 90},
        {"fields past the end", short_area, 90},
        {"checksum", entry_bytes("a.bin", ENTRY_NORMAL, 3, content, good + 1), 100},
        {"type 2", entry_bytes("a.bin", 2, 3, content, good), 110},
        {"absolute name", entry_bytes("\\Windows\\evil.dll", ENTRY_NORMAL, 3, content, good), 120},
        {"parent component", entry_bytes("bin\\..\\..\\evil.dll", ENTRY_NORMAL, 3, content, good), 120},
        {"drive", entry_bytes("C:evil.dll", ENTRY_FONT, 3, content, good), 120},
        {"shortcut label that leaves its folder", entry_bytes("a.bin", ENTRY_NORMAL, 3, content, good, "..\\x"),
         120},
        {"absolute startup label", entry_bytes("a.bin", ENTRY_STARTUP, 3, content, good, "\\Evil"), 120},
        {"device name", entry_bytes("NUL", ENTRY_NORMAL, 3, content, good), 120},
        {"device with an extension", entry_bytes("docs\\aux.txt", ENTRY_SHARED, 3, content, good), 120},
        {"the uninstaller's name", entry_bytes("UNINSTALL.exe", ENTRY_STARTUP, 3, content, good), 120},
        {"a name of 1.1 MB", entry_bytes(std::string(1100000, 'n'), ENTRY_NORMAL, 3, content, good), 120},
        {"a name of 40,000 characters", entry_bytes(std::string(40000, 'n'), ENTRY_NORMAL, 3, content, good), 120},
        {"30,000 folders deep", entry_bytes([] {
             // 30,000 times two bytes and "x.txt" make 60,005 bytes. Each folder name is a single
             // letter, so the limit on one component cannot be what refuses this name.
             std::string deep;
             for (int i = 0; i < 30000; ++i)
                 deep += "a\\";
             return deep + "x.txt";
         }(), ENTRY_NORMAL, 3, content, good), 120},
        {"a label of 1.1 MB", entry_bytes("a.ttf", ENTRY_FONT, 3, content, good, std::string(1100000, 'l')), 120},
        {"a shortcut named by a device", entry_bytes("a.bin", ENTRY_NORMAL, 3, content, good, "COM1"), 120},
    };
    for (const Case& c : cases) {
        // A reader for each case, because a fault leaves the one it happened in partway through
        // its entry.
        AreaReader data(c.bytes, FLAG_CHECKSUMS);
        uint32_t code = 0;
        data.next(&code);
        EXPECT_EQ(code, static_cast<uint32_t>(c.code)) << c.what;
    }
}

TEST(ReadFileEntry, NamesAtTheLimitsAreRead)
{
    std::vector<uint8_t> content = {1};
    const uint32_t good = content_checksum(content);
    // 255 UTF-16 units in one folder name: 85 three-byte characters (255 bytes too), and 126
    // four-byte ones with ".t" (254 units, 506 bytes), are within what a name may be.
    std::string cjk;
    for (int i = 0; i < 85; ++i)
        cjk += "\xE6\x97\xA5";
    std::string emoji;
    // At 506 bytes this component would break a limit of 255 counted in bytes. It must pass,
    // because the limit counts UTF-16 units, two for each of these characters.
    for (int i = 0; i < 126; ++i)
        emoji += "\xF0\x9F\x98\x80";
    std::string longest;
    // Adds folders of 100 letters and a separator while more than 101 bytes are free, so between 1
    // and 101 bytes remain for the last component. The name then has exactly NAME_MAX_BYTES, does
    // not end in a separator and has no component over 255.
    while (longest.size() + 101 < static_cast<size_t>(NAME_MAX_BYTES))
        longest += std::string(100, 'n') + "\\";
    longest += std::string(NAME_MAX_BYTES - longest.size(), 'x');
    // After the two long names come near misses of the forbidden ones: a reserved name with a
    // further extension or below the top folder, a word that only begins like a device, and port
    // numbers outside 1 to 9.
    const std::string names[] = {longest, cjk + "\\" + emoji + ".t",
                                 "Uninstall.EXE.txt", "sub\\Uninstall.EXE", "console.txt", "COM10", "LPT0.txt"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.substr(0, 40));
        AreaReader data(entry_bytes(name, ENTRY_NORMAL, 1, content, good), FLAG_CHECKSUMS);
        // The length is counted in bytes, as in std::string, so the names with multi-byte
        // characters compare correctly.
        EXPECT_EQ(data.next().name.length(), static_cast<int>(name.size()));
    }
    // A shared file or a font may carry the installation folder's own names: it lands elsewhere.
    AreaReader shared(entry_bytes("Uninstall.EXE", ENTRY_SHARED, 1, content, good), 0);
    EXPECT_STREQ(shared.next().name.c_str(), "Uninstall.EXE");
}

// The check of a whole data area in memory (uncompressed, one piece): its fault,
// and how many entries it passed on before it.
struct AreaCheck {
    ReadFault fault;
    // The entry that causes the fault is not counted.
    int seen = 0;
};

// Builds one small entry for each name and type. One byte of content, a right checksum and an
// empty label leave the names as the only thing that can be refused.
AreaCheck check_area(const std::vector<std::pair<std::string, uint32_t>>& entries)
{
    const std::vector<uint8_t> content = {'x'};
    Bytes area;
    for (const auto& [name, type] : entries)
        area.raw(entry_bytes(name, type, 1, content, content_checksum(content), "").bytes);
    MemoryArchive files({area.bytes});
    ArchiveLayout layout;
    layout.header.flags = FLAG_CHECKSUMS;
    // The header's count has to agree with the entries actually written to the area.
    layout.header.file_count = static_cast<int32_t>(entries.size());
    layout.first_piece_size = layout.stored_size = static_cast<int64_t>(area.bytes.size());
    // Counts the calls by which check_data_area reports an entry that passed.
    struct Counted : EntrySeen {
        int count = 0;
        void seen(const FileEntry&) override { ++count; }
    } counted;
    AreaCheck result;
    result.fault = check_data_area(files, layout, &counted);
    result.seen = counted.count;
    return result;
}

// A path that one entry needs as a folder and another names as a file could only
// fail halfway through the installation ("Unable to create directory"): the check
// refuses the archive at the second of the two, before anything is made.
TEST(NameRules, AFileAndAFolderOfTheSameNameAreRefusedInEitherOrder)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, uint32_t>> entries;
        bool refused;
    };
    const uint32_t N = ENTRY_NORMAL;
    // In every refused case the clash comes with the last entry. For the doubled separator,
    // "a\\.\b" reduces to the file a\b, which a\b\c then needs as a folder. Some literals are
    // split before a "d" or "D", because a hex escape would take that letter as a further digit.
    // The stray byte C3 must not be read as the letter U+00C3, whose encoding is C3 83.
    const Case cases[] = {
        {"file, then a file in a folder of its name", {{"a", N}, {"a\\b.txt", N}}, true},
        {"file in a folder, then a file of the folder's name", {{"a\\b.txt", N}, {"a", N}}, true},
        {"letter case", {{"Docs", N}, {"dOCS\\read me.txt", N}}, true},
        {"a deeper folder", {{"a\\b", N}, {"a\\b\\c", N}}, true},
        {"a deeper folder, the other order", {{"a\\b\\c.txt", N}, {"x.txt", N}, {"A\\B", N}}, true},
        {"forward slash", {{"a/b.txt", N}, {"a", N}}, true},
        {"doubled separator and a dot folder", {{"a\\\\.\\b", N}, {"a\\b\\c", N}}, true},
        {"trailing dots and blanks, as Windows drops them", {{"a. ", N}, {"a\\b", N}}, true},
        {"accented letters in both cases", {{"\xC3\x89t\xC3\xA9", N}, {"\xC3\xA9T\xC3\x89\\x", N}}, true},
        {"Latin Extended-A", {{"\xC5\x81\xC3\xB3" "d\xC5\xBA", N}, {"\xC5\x82\xC3\x93" "D\xC5\xB9\\x", N}}, true},
        {"Cyrillic and Greek", {{"\xD0\x96\xCE\xA3", N}, {"\xD0\xB6\xCF\x82\\x", N}}, true},
        {"a startup entry in the installation folder", {{"a", ENTRY_STARTUP}, {"a\\b", N}}, true},
        {"two fonts", {{"f", ENTRY_FONT}, {"F\\g.ttf", ENTRY_FONT}}, true},
        {"two shared files", {{"s\\t\\u.dll", ENTRY_SHARED}, {"S\\T", ENTRY_SHARED}}, true},
        // Near misses: nothing stands in another entry's way.
        {"a longer name", {{"ab", N}, {"a\\b", N}}, false},
        {"a folder that only starts like the file", {{"a.txt", N}, {"a\\x", N}}, false},
        {"a folder in the middle", {{"x\\a", N}, {"a\\b", N}}, false},
        {"siblings", {{"a\\b", N}, {"a\\c", N}, {"a\\d\\e", N}}, false},
        {"the same file twice (the later one is stored over it)", {{"a\\b", N}, {"A\\B", N}}, false},
        {"different destination folders", {{"a", N}, {"a\\b", ENTRY_SHARED}, {"a\\b\\c", ENTRY_FONT}}, false},
        {"a stray byte", {{"\xC3", N}, {"\xC3\x83\\x", N}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AreaCheck result = check_area(c.entries);
        if (c.refused) {
            EXPECT_EQ(result.fault.code(), CORRUPT_ENTRY_UNSAFE_NAME);
            // The clashing entry is the last one, so those before it have been passed on: two of
            // three in the case of the deeper folder in the other order.
            EXPECT_EQ(result.seen, static_cast<int>(c.entries.size()) - 1);
        } else {
            EXPECT_TRUE(result.fault.ok()) << result.fault.code();
            EXPECT_EQ(result.seen, static_cast<int>(c.entries.size()));
        }
    }

    // Many entries (the sets grow), the clash found by the last one.
    std::vector<std::pair<std::string, uint32_t>> many;
    // Every entry brings two folders and a file of its own, 15,000 different paths in all. None
    // clash, which the check before the last entry is added makes sure of.
    for (int i = 0; i < 5000; ++i)
        many.push_back({"d" + std::to_string(i) + "\\f" + std::to_string(i % 7) + "\\g.txt", N});
    EXPECT_TRUE(check_area(many).fault.ok());
    // 4321 is 7 * 617 + 2, so entry 4321 lies in f2. The capitals make the clash depend on case
    // folding as well.
    many.push_back({"D4321\\F2", N}); // d4321\f2\g.txt needs it as a folder
    EXPECT_EQ(check_area(many).fault.code(), CORRUPT_ENTRY_UNSAFE_NAME);
}

// Letter case is folded by tables of ranges: each range's first and last letter
// folds, and the signs and caseless letters beside them keep their own.
TEST(NameRules, LetterCaseIsFoldedToTheEdgesOfEachRange)
{
    // Encodes one character as UTF-8 in one to three bytes, enough for anything below U+10000, and
    // returns its path key. U+0178, for example, becomes C5 B8. The callback does nothing because
    // only the returned key is compared.
    const auto key = [](const char32_t c) {
        std::string name;
        if (c < 0x80) {
            name += static_cast<char>(c);
        } else if (c < 0x800) {
            name += static_cast<char>(0xC0 | (c >> 6));
            name += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            name += static_cast<char>(0xE0 | (c >> 12));
            name += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            name += static_cast<char>(0x80 | (c & 0x3F));
        }
        return entry_path_key(name.c_str(), ENTRY_NORMAL, [](void*, uint64_t, size_t) {}, nullptr);
    };
    struct Case {
        char32_t a;
        char32_t b;
        bool same;
    };
    // The pairs that must differ are mostly neighbours of a range at the same offset as its
    // letters: '`' and '@' are 0x20 apart like 'a' and 'A', so a range that starts one too early
    // would join them. From 0x139 on the capitals are odd where they were even up to 0x136, hence
    // the checks around 0x138 and 0x149. The final sigma 0x3C2 lies 0x1F from its capital, not
    // 0x20 like its neighbours.
    const Case cases[] = {
        {'a', 'A', true}, {'z', 'Z', true}, {'`', '@', false}, {'{', '[', false},
        {0xE0, 0xC0, true}, {0xF6, 0xD6, true}, {0xF7, 0xD7, false}, // the division and multiplication signs
        {0xF8, 0xD8, true}, {0xFE, 0xDE, true}, {0xFF, 0x178, true}, {0xDF, 0xBF, false},
        {0x101, 0x100, true}, {0x12F, 0x12E, true},
        {0x133, 0x132, true}, {0x137, 0x136, true}, {0x138, 0x137, false}, {0x138, 0x136, false}, // kra: no capital
        {0x13A, 0x139, true}, {0x148, 0x147, true}, {0x149, 0x148, false}, {0x14B, 0x14A, true}, // 0x149: no capital
        {0x177, 0x176, true}, {0x17A, 0x179, true}, {0x17E, 0x17D, true},
        {0x3B1, 0x391, true}, {0x3C1, 0x3A1, true}, {0x3C2, 0x3A3, true}, {0x3C3, 0x3A3, true},
        {0x3C9, 0x3A9, true}, {0x3C2, 0x3C3, true}, // both sigmas
        {0x430, 0x410, true}, {0x44F, 0x42F, true}, {0x450, 0x400, true}, {0x45F, 0x40F, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "U+" << static_cast<uint32_t>(c.a) << " and U+"
                                        << static_cast<uint32_t>(c.b));
        // Holds in both directions: a pair marked false fails if the two keys agree.
        EXPECT_EQ(key(c.a) == key(c.b), c.same);
    }
}

// Asks the name rules directly, without an archive around the name. The reader reports these
// refusals under one code, 120, so only here can one reason be told from another.
TEST(NameRules, EachFaultOfANameFromTheArchive)
{
    struct Case {
        std::string name;
        uint32_t type;
        NameFault fault;
    };
    // A device is recognised in any component, in any letter case and for each type of entry, with
    // an extension or trailing dots and blanks making no difference: "nul .txt" is still NUL. The
    // superscript digits U+00B9 and U+00B3 count as port numbers. The reserved names apply only to
    // the first component, and only to normal and startup entries, since fonts and shared files go
    // to other folders.
    const Case cases[] = {
        {"bin\\tool.exe", ENTRY_NORMAL, NameFault::none},
        {"..\\x", ENTRY_NORMAL, NameFault::leaves_folder},
        {"", ENTRY_FONT, NameFault::leaves_folder},
        {"CON", ENTRY_NORMAL, NameFault::device},
        {"prn.txt", ENTRY_FONT, NameFault::device},
        {"a\\Aux\\b.txt", ENTRY_SHARED, NameFault::device},
        {"nul .txt", ENTRY_NORMAL, NameFault::device},
        {"NUL. ", ENTRY_NORMAL, NameFault::device},
        {"com1", ENTRY_NORMAL, NameFault::device},
        {"LPT9.log", ENTRY_NORMAL, NameFault::device},
        {"COM\xC2\xB9.txt", ENTRY_NORMAL, NameFault::device},
        {"conout$", ENTRY_NORMAL, NameFault::device},
        {"COM0", ENTRY_NORMAL, NameFault::none},
        {"lpt\xC2\xB3", ENTRY_NORMAL, NameFault::device},
        {"COM\xC2\xB4", ENTRY_NORMAL, NameFault::none}, // an accent, not a superscript digit
        {"COM", ENTRY_NORMAL, NameFault::none},
        {"CON1", ENTRY_NORMAL, NameFault::none},           // only COM and LPT take a digit
        {"aux\xC2\xB2.txt", ENTRY_NORMAL, NameFault::none},
        {"CONSOLE", ENTRY_NORMAL, NameFault::none},
        {"uninstall.exe", ENTRY_NORMAL, NameFault::reserved},
        {"Uninstall.EXE. ", ENTRY_STARTUP, NameFault::reserved},
        {"install.log", ENTRY_NORMAL, NameFault::reserved},
        {"UNINSTALL.DAT", ENTRY_NORMAL, NameFault::reserved},
        {".\\Uninstall.EXE", ENTRY_NORMAL, NameFault::reserved},      // the same file at the top
        {"Uninstall.EXE\\a.txt", ENTRY_NORMAL, NameFault::reserved},   // a folder where it must be written
        {"install.log./x\\y.txt", ENTRY_STARTUP, NameFault::reserved},
        {"bin\\Uninstall.EXE", ENTRY_NORMAL, NameFault::none},         // below the top it is nobody's
        {"Install.LOG", ENTRY_FONT, NameFault::none},
        {"Uninstall.DAT\\a.txt", ENTRY_SHARED, NameFault::none},
        {std::string(256, 'c'), ENTRY_NORMAL, NameFault::too_long},
        {std::string(255, 'c'), ENTRY_NORMAL, NameFault::none},
        {std::string(NAME_MAX_BYTES + 1, 'c'), ENTRY_NORMAL, NameFault::too_long},
        {"a<b.txt", ENTRY_NORMAL, NameFault::character},
        {"dir>\\x", ENTRY_NORMAL, NameFault::character},
        {"say \"hi\".txt", ENTRY_SHARED, NameFault::character},
        {"a|b", ENTRY_FONT, NameFault::character},
        {"what?.txt", ENTRY_NORMAL, NameFault::character},
        {"all*.dll", ENTRY_STARTUP, NameFault::character},
        {"tab\there", ENTRY_NORMAL, NameFault::character},
        {std::string("bell\x07"), ENTRY_NORMAL, NameFault::character},
        {"caf\xC3\xA9 & co (1) [x] {y} #%;=+,'.txt", ENTRY_NORMAL, NameFault::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entry_name_fault(c.name.c_str(), c.type), c.fault) << c.name.substr(0, 40);

    // A label names shortcuts only with a shortcut bit; a font's label is a display name.
    EXPECT_EQ(entry_label_fault("NUL", ENTRY_NORMAL, ATTR_START_MENU_SHORTCUT), NameFault::device);
    // The same label as above without a shortcut bit: no file gets this name, so it is accepted.
    EXPECT_EQ(entry_label_fault("NUL", ENTRY_NORMAL, 0), NameFault::none);
    // For a font even a shortcut bit changes nothing: quotes and a parent component are allowed in
    // a display name.
    EXPECT_EQ(entry_label_fault("Qv \"Bold\" ..\\x", ENTRY_FONT, ATTR_DESKTOP_SHORTCUT), NameFault::none);
    // The length limit holds even for a label that is otherwise ignored.
    EXPECT_EQ(entry_label_fault(std::string(NAME_MAX_BYTES + 1, 'l').c_str(), ENTRY_SHARED, 0), NameFault::too_long);
    // An empty folder name is allowed, whereas an empty entry name counts as leaving its folder.
    EXPECT_EQ(folder_name_fault(""), NameFault::none);
    EXPECT_EQ(folder_name_fault("Maker\\LPT1"), NameFault::device);
}

TEST(ReadHeader, AHeaderTheProgramCannotHoldIsCorrupt)
{
    // Reads the fixture as an unscrambled header and returns the fault's code as text. Each call
    // has its own ArchiveHeader, so nothing carries over between the cases.
    auto code_of = [](const Bytes& decoded) {
        Buffer block = decoded.buffer();
        ArchiveHeader header;
        return std::to_string(read_header(block, 0, header).code());
    };
    Bytes negative;
    // The cast stores -5 as 0xFFFFFFFB, which the reader takes as a signed data size and refuses
    // with code 22.
    negative.u32(0).date(2000, 1, 1, 0, 0, 0).u32(0).u32(1).u32(static_cast<uint32_t>(-5)).text("Maker");
    EXPECT_EQ(code_of(negative), "22");

    // A read-me of 1.2 MB, a product name of 10,000 bytes.
    Bytes readme;
    readme.u32(0).date(2000, 1, 1, 0, 0, 0).u32(0).u32(0).u32(0);
    // Eight texts come before the read-me, from the publisher to the license, so the long text
    // that follows lands in the ninth field.
    for (int i = 0; i < 8; ++i)
        readme.text("t");
    readme.text(std::string(1200000, 'r'));
    EXPECT_EQ(code_of(readme), "24");
    Bytes name;
    // The product name is the second text. Its 10,000 bytes are far fewer than the read-me's, yet
    // it is refused with the same code, because names have a lower limit than the long texts.
    name.u32(0).date(2000, 1, 1, 0, 0, 0).u32(0).u32(0).u32(0).text("Maker").text(std::string(10000, 'p'));
    EXPECT_EQ(code_of(name), "24");

    // At the limits the header is read.
    Bytes largest;
    largest.u32(0).date(2000, 1, 1, 0, 0, 0).u32(0).u32(0).u32(0).text(std::string(NAME_MAX_BYTES, 'm'));
    // Five fillers, from the product name to the registry key, bring the next text to the welcome
    // text, which has the higher limit. The publisher before them is at the limit for names, so
    // both limits are tried at once.
    for (int i = 0; i < 5; ++i)
        largest.text("t");
    largest.text(std::string(HEADER_TEXT_MAX_BYTES, 'w'));
    Buffer block = largest.buffer();
    ArchiveHeader header;
    EXPECT_TRUE(read_header(block, 0, header).ok());
    EXPECT_EQ(header.welcome_text.length(), HEADER_TEXT_MAX_BYTES);
}

TEST(ContainedName, OnlyNamesThatStayInsideTheirFolder)
{
    struct Case {
        const char* name;
        bool contained;
    };
    // The rule looks at components and does not resolve the path: "a/../x" would end inside the
    // folder and is refused all the same. Two dots count only as a whole component, so "..name"
    // passes, while "..." and ".. " with a blank are refused like "..". A colon is refused
    // anywhere, not just after a drive letter.
    const Case cases[] = {
        {"readme.txt", true},       {"bin\\tool.exe", true},   {"a/b/c.txt", true},
        {"..name", true},           {"name..", true},          {".\\x", true},
        {"", false},                {"\\abs.txt", false},      {"/abs.txt", false},
        {"C:\\x.txt", false},       {"C:x.txt", false},        {"a:b", false},
        {"..", false},              {"..\\x", false},          {"a\\..\\..\\x", false},
        {"a/../x", false},          {"a\\..", false},          {"a\\...\\x", false},
        {"a\\.. \\x", false},       {"\\\\server\\share", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_contained_name(c.name), c.contained) << c.name;
}

} // namespace
