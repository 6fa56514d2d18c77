// Round trips through the builder: a small product is built from a manifest, then
// listed, verified and extracted, and what comes out is compared with the sources
// (bytes and dates), under every combination of the data settings, split over
// continuation disks, and built twice for identical bytes.
#include "archive/archive_header.h"
#include "tests/native/builder_support.h"
#include "tools/archive_inspect.h"
#include "tools/build_error.h"
#include "tools/local_time.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Bytes that do not compress: a linear congruential sequence.
Bytes noise(size_t size, uint32_t seed)
{
    Bytes bytes(size);
    for (uint8_t& byte : bytes) {
        // Unsigned arithmetic wraps at 32 bits by definition, so a given size and seed yield the
        // same bytes on any system.
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a sequence repeat after very few
        // steps; the lowest one just alternates.
        byte = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

constexpr time_t HELLO_TIME = 1600000000;  // 2020-09-13
constexpr time_t NOTES_TIME = 1500000000;  // 2017-07-14
// This has to stay the largest time that make_product sets: the archive date test expects it when
// neither the manifest nor the environment gives a date. welcome.txt and the manifest are written
// later still, with the current time, and are not expected to count.
constexpr time_t NEWEST_TIME = 1650000000; // 2022-04-15: the newest source

// The product: files in a folder, a glob, a font, a file with a fixed date and a
// file without one. data_section and flags_section go into the manifest as given.
std::string make_product(const ScratchFolder& scratch, const std::string& data_section,
                         const std::string& flags_section = "uninstallable = true\n")
{
    // The "\r\n" line ends would show up any text conversion on the way through the archive, since
    // contents are compared byte by byte.
    write_text(scratch / "src/bin/hello.txt", "Hello, world!\r\nHello, world!\r\n");
    set_modified_time(scratch / "src/bin/hello.txt", HELLO_TIME);
    // b.txt is created before a.txt, while expected_files wants a.txt first, so the order of
    // creation cannot pass for the order of the entries.
    write_text(scratch / "src/docs/b.txt", "second");
    write_text(scratch / "src/docs/a.txt", "first");
    write_text(scratch / "src/docs/skip.md", "not matched");
    set_modified_time(scratch / "src/docs/a.txt", NOTES_TIME);
    set_modified_time(scratch / "src/docs/b.txt", NOTES_TIME);
    set_modified_time(scratch / "src/docs/skip.md", NOTES_TIME);
    write_bytes(scratch / "src/fonts/Test.ttf", noise(3000, 7));
    set_modified_time(scratch / "src/fonts/Test.ttf", NEWEST_TIME);
    write_bytes(scratch / "src/big.bin", noise(20000, 1));
    set_modified_time(scratch / "src/big.bin", NOTES_TIME);
    // An entry with no content at all: its reading loop ends at once, and extraction must still
    // create the file.
    write_text(scratch / "src/empty.dat", "");
    set_modified_time(scratch / "src/empty.dat", NOTES_TIME);
    write_text(scratch / "src/welcome.txt", "Welcome to <product>.\r\n");
    // Both sections are pasted below their headers, so callers pass bare "key = value" lines, or
    // nothing. Backslashes are escaped twice, once for C++ and once for TOML: four in this source
    // are two in the manifest and one in the registry key that is read back.
    write_text(scratch / "src/manifest.toml",
               "[product]\n"
               "name = \"Hello World\"\n"
               "publisher = \"Quorvane Tests\"\n"
               "version = \"2.5\"\n"
               "start_menu = \"Hello\"\n"
               "default_dir = \"Hello World\"\n"
               "registry_key = \"Quorvane Tests\\\\Hello\"\n"
               "\n[flags]\n" +
                   flags_section +
                   "\n[texts]\n"
                   "welcome_file = \"welcome.txt\"\n"
                   "readme = \"Read me first.\"\n"
                   "\n[scripts]\n"
                   "post_install = \"@echo installed\\r\\n\"\n"
                   "\n[data]\n" +
                   data_section +
                   "\n[[file]]\n"
                   "source = \"bin/hello.txt\"\n"
                   "destination = \"Programs\\\\hello.txt\"\n"
                   "desktop = true\n"
                   "start_menu = true\n"
                   "label = \"Say Hello\"\n"
                   "\n[[file]]\n"
                   "source = \"docs/*.txt\"\n"
                   "destination = \"Docs\"\n"
                   "\n[[file]]\n"
                   "source = \"fonts/Test.ttf\"\n"
                   "type = \"font\"\n"
                   "label = \"Test Sans\"\n"
                   "\n[[file]]\n"
                   "source = \"big.bin\"\n"
                   "type = \"shared\"\n"
                   "date = \"1999-02-10 09:05:07\"\n"
                   "\n[[file]]\n"
                   "source = \"empty.dat\"\n"
                   "type = \"startup\"\n"
                   "date = \"none\"\n");
    write_bytes(scratch / "stub.exe", fake_stub());
    return scratch / "src/manifest.toml";
}

// One row for each entry, in the order of the archive: the round trip compares entries[i] with row
// i, so a new [[file]] in make_product needs its row at the same place.
struct ExpectedFile {
    const char* source;    // below src/
    const char* extracted; // below the extraction folder
    // Zero makes expect_extracted_matches skip the time comparison for the row. big.bin has zero
    // as well although it does store a date; that one is compared separately at the end of the
    // function.
    time_t date;           // 0: no date stored
};

// Rows follow the manifest, with the pattern's matches sorted by name. The font and the shared
// file have no destination in the manifest, so their folders "fonts" and "shared" come from their
// type.
const ExpectedFile expected_files[] = {
    {"bin/hello.txt", "Programs/hello.txt", HELLO_TIME},
    {"docs/a.txt", "Docs/a.txt", NOTES_TIME},
    {"docs/b.txt", "Docs/b.txt", NOTES_TIME},
    {"fonts/Test.ttf", "fonts/Test.ttf", NEWEST_TIME},
    {"big.bin", "shared/big.bin", 0},
    {"empty.dat", "empty.dat", 0},
};

// The entries as records, read again from the files with their content in
// pieces of a few bytes, so that pieces end inside a word of the checksum and
// across the reader's buffers.
constexpr int32_t CONTENT_PIECE = 7;

std::vector<EntryRecord> entries_of(const Inspection& inspection)
{
    std::vector<EntryRecord> entries;
    // The callback collects each entry into a record of its own, so the result outlives the visit.
    // An empty return value means that the walk was not stopped early.
    std::string stopped = for_each_entry(inspection, [&entries](int32_t index, EntryVisit& visit) {
        // Entries are numbered from 1: at the first visit the vector is empty, and 0 + 1 is the
        // expected index.
        EXPECT_EQ(index, static_cast<int32_t>(entries.size()) + 1);
        EntryRecord record;
        const uint8_t* bytes = nullptr;
        // Zero or less ends the loop. The 30 bytes of hello.txt arrive as four pieces of 7 and one
        // of 2; empty.dat gives no piece at all.
        for (int32_t got; (got = visit.read_content(&bytes, CONTENT_PIECE)) > 0;) {
            EXPECT_LE(got, CONTENT_PIECE);
            // The piece is copied at once, because the next read_content sets the pointer anew.
            record.content.insert(record.content.end(), bytes, bytes + got);
        }
        // This is expected to be true also for archives built without checksums, since the round
        // trip calls this function for those settings too.
        EXPECT_TRUE(visit.finish()) << "the content read in pieces matches its checksum";
        const FileEntry& entry = visit.entry();
        EXPECT_EQ(static_cast<int32_t>(record.content.size()), entry.content_size);
        record.name = entry.name.c_str();
        record.type = entry.type;
        record.attributes = entry.attributes;
        record.date = entry.date;
        record.label = entry.label.c_str();
        entries.push_back(std::move(record));
    });
    EXPECT_EQ(stopped, "");
    return entries;
}

void expect_extracted_matches(const ScratchFolder& scratch, const std::string& folder)
{
    for (const ExpectedFile& file : expected_files) {
        SCOPED_TRACE(file.extracted);
        std::string path = folder + "/" + file.extracted;
        // An ASSERT leaves just this helper, not the test that called it: the remaining files go
        // unchecked, but the caller carries on.
        ASSERT_TRUE(file_exists(path));
        EXPECT_EQ(read_bytes(path), read_bytes(scratch / (std::string("src/") + file.source)));
        if (file.date) {
            EXPECT_EQ(mtime_of(path), file.date);
        }
    }
    // The fixed date of big.bin, as local time.
    FileDate fixed;
    // The manifest's date names no time zone and is taken as local time. The expected moment is
    // therefore computed with the builder's own conversions instead of being written as a
    // constant, which would hold in one zone only.
    ASSERT_TRUE(parse_date_text("1999-02-10 09:05:07", fixed));
    time_t moment = 0;
    ASSERT_TRUE(time_from_file_date(fixed, moment));
    EXPECT_EQ(mtime_of(folder + "/shared/big.bin"), moment);
}

TEST(BuilderRoundTrip, EveryDataSettingGivesBackTheSameFilesAndDates)
{
    // The first and last members go into the manifest's [data] section, while checksums belongs to
    // [flags].
    struct Setting {
        bool compressed, checksums, header_compressed;
    };
    // All eight combinations of the three switches, since compression and checksums could each
    // work alone and still fail together.
    for (Setting setting : {Setting{true, true, true}, Setting{true, true, false}, Setting{true, false, true},
                            Setting{true, false, false}, Setting{false, true, true}, Setting{false, true, false},
                            Setting{false, false, true}, Setting{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << "compressed " << setting.compressed << ", checksums " << setting.checksums
                                        << ", header compressed " << setting.header_compressed);
        // A new folder for each setting, so no output of an earlier one can stand in for a file
        // that this one failed to write.
        ScratchFolder scratch;
        std::string data = std::string("compressed = ") + (setting.compressed ? "true" : "false") +
                           "\nheader_compressed = " + (setting.header_compressed ? "true" : "false") + "\n";
        std::string flags = std::string("uninstallable = true\nautomatic = true\nchecksums = ") +
                            (setting.checksums ? "true" : "false") + "\n";
        std::string manifest = make_product(scratch, data, flags);

        CommandResult build = run_build(manifest, scratch / "out/setup.exe", scratch / "stub.exe");
        ASSERT_EQ(build.status, 0) << build.err;

        Inspection inspection = inspect_archive(scratch / "out/setup.exe");
        // The streamed text is evaluated only when the assertion fails, so front() is not called
        // on the empty list of a good archive.
        ASSERT_TRUE(inspection.ok()) << inspection.failures.front();
        // Compared for equality, so a flag set without being asked for fails as well. With
        // compression on and checksums off, exactly three flags are expected: uninstallable,
        // automatic and compressed. The header's own compression is not a flag here and is checked
        // on the next line.
        EXPECT_EQ(inspection.header.flags,
                  FLAG_UNINSTALLABLE | FLAG_AUTOMATIC | (setting.compressed ? FLAG_COMPRESSED : 0) |
                      (setting.checksums ? FLAG_CHECKSUMS : 0));
        EXPECT_EQ(inspection.header_compressed, setting.header_compressed);
        EXPECT_STREQ(inspection.header.product_name.c_str(), "Hello World");
        EXPECT_STREQ(inspection.header.publisher.c_str(), "Quorvane Tests");
        EXPECT_STREQ(inspection.header.product_registry_key.c_str(), "Quorvane Tests\\Hello");
        // The placeholder is stored as written; the builder does not put the product's name in its
        // place.
        EXPECT_STREQ(inspection.header.welcome_text.c_str(), "Welcome to <product>.\r\n");
        EXPECT_STREQ(inspection.header.post_install_batch.c_str(), "@echo installed\r\n");
        // hello.txt, the two documents, the font, big.bin and empty.dat. welcome.txt is not an
        // entry: its text goes into the header.
        EXPECT_EQ(inspection.header.file_count, 6);
        std::vector<EntryRecord> entries = entries_of(inspection);
        ASSERT_EQ(entries.size(), 6u);
        EXPECT_EQ(inspection.entries_read, 6);
        const EntryRecord& hello = entries[0];
        EXPECT_EQ(hello.name, "Programs\\hello.txt");
        EXPECT_EQ(hello.attributes, ATTR_DESKTOP_SHORTCUT | ATTR_START_MENU_SHORTCUT);
        EXPECT_EQ(hello.label, "Say Hello");
        EXPECT_EQ(hello.content, read_bytes(scratch / "src/bin/hello.txt"));
        // Every content read in pieces is what was built from.
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i].content, read_bytes(scratch / (std::string("src/") + expected_files[i].source)))
                << expected_files[i].source;
        EXPECT_EQ(entries[3].type, ENTRY_FONT);
        EXPECT_EQ(entries[3].label, "Test Sans");
        // The date "none" in the manifest must come back as an entry without a date, not as the
        // source's own time.
        EXPECT_FALSE(entries[5].date.has_date());
        // The stub is copied unchanged in front of the archive.
        Bytes built = read_bytes(scratch / "out/setup.exe");
        // Vectors are equal only when their sizes are too, so this also holds fake_stub() to 8
        // bytes.
        EXPECT_EQ(Bytes(built.begin(), built.begin() + 8), fake_stub());

        CommandResult verify = run_verify(scratch / "out/setup.exe");
        EXPECT_EQ(verify.status, 0) << verify.err;
        EXPECT_NE(verify.out.find("OK"), std::string::npos);

        CommandResult list = run_list(scratch / "out/setup.exe");
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_NE(list.out.find("Hello World"), std::string::npos);
        // The shortcuts are joined by a comma, and the name is shown as stored, with its
        // backslash, not as the path used for extraction.
        EXPECT_NE(list.out.find("desktop,start_menu  Programs\\hello.txt [Say Hello]"), std::string::npos)
            << list.out;
        EXPECT_NE(list.out.find("font"), std::string::npos);

        CommandResult extract = run_extract(scratch / "out/setup.exe", scratch / "x");
        ASSERT_EQ(extract.status, 0) << extract.err;
        expect_extracted_matches(scratch, scratch / "x");
    }
}

TEST(BuilderRoundTrip, ArchiveDateComesFromManifestThenSourceDateEpochThenNewestSource)
{
    ScratchFolder scratch;
    std::string manifest = make_product(scratch, "compressed = true\n");
    {
        // nullptr takes the variable out of the environment, so a value set by whoever runs the
        // tests cannot decide the result.
        ScopedEnvironment unset("SOURCE_DATE_EPOCH", nullptr);
        ASSERT_EQ(run_build(manifest, scratch / "a.exe", scratch / "stub.exe").status, 0);
        // With no epoch the date is taken in local time, hence the conversion with false for its
        // utc argument; the text differs from zone to zone.
        EXPECT_EQ(date_text(inspect_archive(scratch / "a.exe").header.archive_date),
                  date_text(file_date_from_time(NEWEST_TIME, false)));
    }
    {
        ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "1700000000");
        ASSERT_EQ(run_build(manifest, scratch / "b.exe", scratch / "stub.exe").status, 0);
        // An epoch is written in universal time, so this text can be a constant in whatever zone
        // the test runs.
        EXPECT_EQ(date_text(inspect_archive(scratch / "b.exe").header.archive_date), "2023-11-14 22:13:20");
        // This hides the good value until the block ends. The two objects are destroyed in reverse
        // order, so the good value is put back first and the original environment after it.
        ScopedEnvironment bad("SOURCE_DATE_EPOCH", "soon");
        CommandResult refused = run_build(manifest, scratch / "c.exe", scratch / "stub.exe");
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("SOURCE_DATE_EPOCH"), std::string::npos) << refused.err;
        // A value that is not a number stops the build before any installer is left behind; it
        // does not fall back to the newest source.
        EXPECT_FALSE(file_exists(scratch / "c.exe"));
    }
    {
        // The epoch is set again on purpose: the manifest's date has to win over a usable value,
        // not over an absent one.
        ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "1700000000");
        Bytes content = read_bytes(manifest);
        std::string dated(content.begin(), content.end());
        // 10 is the length of "[product]\n". The key goes directly below that header, since
        // further down it would belong to another table. The date is unquoted here, a TOML
        // date-time, while the [[file]] dates are strings.
        dated.replace(dated.find("[product]\n"), 10, "[product]\ndate = 2001-12-24 18:30:00\n");
        write_text(manifest, dated);
        ASSERT_EQ(run_build(manifest, scratch / "d.exe", scratch / "stub.exe").status, 0);
        EXPECT_EQ(date_text(inspect_archive(scratch / "d.exe").header.archive_date), "2001-12-24 18:30:00");
    }
}

TEST(BuilderRoundTrip, SameInputsGiveIdenticalBytes)
{
    ScratchFolder scratch;
    // The sources hold about 23000 bytes, nearly all of it noise that compression cannot shrink.
    // At 9000 bytes a medium that is more than two and fits in three, which gives the three names
    // compared below.
    std::string manifest = make_product(scratch, "compressed = true\nmedium_size = 9000\n");
    ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "1700000000");
    // The two builds go to different folders, so an output path that found its way into the
    // archive would show as a difference.
    ASSERT_EQ(run_build(manifest, scratch / "one/setup.exe", scratch / "stub.exe").status, 0);
    ASSERT_EQ(run_build(manifest, scratch / "two/setup.exe", scratch / "stub.exe").status, 0);
    for (const char* name : {"setup.exe", "Disk2.QVN", "Disk3.QVN"}) {
        SCOPED_TRACE(name);
        // The file has to be there before it is compared, so that a build with fewer disks stops
        // here.
        ASSERT_TRUE(file_exists(scratch / (std::string("one/") + name)));
        EXPECT_EQ(read_bytes(scratch / (std::string("one/") + name)), read_bytes(scratch / (std::string("two/") + name)));
    }
    // A newer source date changes the archive only where the date is stored.
    set_modified_time(scratch / "src/bin/hello.txt", HELLO_TIME + 60);
    // HELLO_TIME plus a minute is still far before the epoch of 1700000000, so the new date is
    // stored as it is instead of being brought down to the epoch, and the bytes must differ.
    ASSERT_EQ(run_build(manifest, scratch / "three/setup.exe", scratch / "stub.exe").status, 0);
    EXPECT_NE(read_bytes(scratch / "one/setup.exe"), read_bytes(scratch / "three/setup.exe"));
}

TEST(BuilderRoundTrip, SmallMediumSplitsTheDataAreaOverDisks)
{
    for (const char* compressed : {"true", "false"}) {
        SCOPED_TRACE(compressed);
        ScratchFolder scratch;
        // The same number as the medium_size in the manifest text below; the two have to change
        // together.
        const int64_t medium = 4096;
        std::string manifest =
            make_product(scratch, std::string("compressed = ") + compressed + "\nmedium_size = 4096\n");
        CommandResult build = run_build(manifest, scratch / "out/setup.exe", scratch / "stub.exe");
        ASSERT_EQ(build.status, 0) << build.err;

        Inspection inspection = inspect_archive(scratch / "out/setup.exe");
        ASSERT_TRUE(inspection.ok()) << inspection.failures.front();
        // 20000 bytes of noise need at least five media.
        ASSERT_GE(inspection.pieces.size(), 5u);
        int64_t total = 0;
        for (size_t i = 0; i < inspection.pieces.size(); ++i) {
            // Piece 0 is the program file. Disk names start with the next one: disk_file_name(1)
            // is Disk2.QVN.
            std::string name = i == 0 ? "out/setup.exe" : "out/" + disk_file_name(i);
            EXPECT_EQ(inspection.pieces[i], scratch / name);
            Bytes piece = read_bytes(scratch / name);
            EXPECT_LE(static_cast<int64_t>(piece.size()), medium) << name;
            EXPECT_GT(piece.size(), 0u) << name;
            total += static_cast<int64_t>(piece.size());
        }
        // The name after the last piece must not exist: the builder writes no extra disk once the
        // data has ended.
        EXPECT_FALSE(file_exists(scratch / ("out/" + disk_file_name(inspection.pieces.size()))));
        EXPECT_EQ(run_verify(scratch / "out/setup.exe").status, 0);
        ASSERT_EQ(run_extract(scratch / "out/setup.exe", scratch / "x").status, 0);
        expect_extracted_matches(scratch, scratch / "x");

        // Without its last disk the installer is incomplete, and verify says which file is missing.
        std::string last = scratch / ("out/" + disk_file_name(inspection.pieces.size() - 1));
        // The disk is renamed, not deleted, because the checks below need it back with the same
        // bytes.
        ASSERT_EQ(std::rename(last.c_str(), (last + ".away").c_str()), 0);
        CommandResult verify = run_verify(scratch / "out/setup.exe");
        EXPECT_EQ(verify.status, 1);
        EXPECT_NE(verify.err.find(disk_file_name(inspection.pieces.size() - 1) + " is missing"), std::string::npos)
            << verify.err;
        // A disk longer than it was built is not the right disk.
        ASSERT_EQ(std::rename((last + ".away").c_str(), last.c_str()), 0);
        Bytes longer = read_bytes(last);
        // One byte too many is enough: the header gives the exact size of the data area, and the
        // surplus has to be reported, not ignored.
        longer.push_back(0);
        write_bytes(last, longer);
        verify = run_verify(scratch / "out/setup.exe");
        EXPECT_EQ(verify.status, 1);
        EXPECT_NE(verify.err.find("bytes were read, the header gives"), std::string::npos) << verify.err;
        // Back to the built bytes, since the loop below works out its expected numbers from whole
        // disks.
        longer.pop_back();
        write_bytes(last, longer);

        // A continuation file shorter than the one before it is the last one; when
        // the data area is still short after it, that file was cut short, and no
        // later disk is asked for. Disk2.QVN and Disk3.QVN in the middle, then the
        // last disk; Disk2.QVN is compared with the program file.
        for (size_t cut : {size_t(1), size_t(2), inspection.pieces.size() - 1}) {
            // With at least five pieces the last index is 4 or more, so the three cuts fall on
            // three different disks.
            std::string disk = scratch / ("out/" + disk_file_name(cut));
            SCOPED_TRACE(disk);
            Bytes whole = read_bytes(disk);
            // This needs a disk of at least 100 bytes, the last one included; with a shorter one
            // the iterator would point before its beginning.
            write_bytes(disk, Bytes(whole.begin(), whole.end() - 100));
            // The reader stops at the short disk, so all the disks after it count as missing too,
            // although they are still there. For the last disk the loop adds nothing and the
            // number stays 100.
            int64_t missing = 100;
            for (size_t later = cut + 1; later < inspection.pieces.size(); ++later)
                missing += static_cast<int64_t>(read_bytes(inspection.pieces[later]).size());
            std::string finding = "data area: " + disk_file_name(cut) + " is cut short: " + std::to_string(missing) +
                                  " bytes are missing";
            std::string setup = scratch / "out/setup.exe";
            // All three commands run before the first result is checked. Each must fail in the
            // same way, so listing and extracting may not pass over damage that verify reports.
            for (const CommandResult& result : {run_verify(setup), run_list(setup), run_extract(setup, scratch / "cut")}) {
                EXPECT_EQ(result.status, 1);
                EXPECT_NE(result.err.find(finding), std::string::npos) << result.err;
                EXPECT_NE(result.err.find("(corrupt archive, error code 50)"), std::string::npos) << result.err;
            }
            // The damage is found before anything is written: not even the destination folder is
            // created.
            EXPECT_FALSE(file_exists(scratch / "cut"));
            // The disk is made whole before the next round, which would otherwise find the earlier
            // cut first. The verify after the loop confirms that all of them were put back.
            write_bytes(disk, whole);
        }
        EXPECT_EQ(run_verify(scratch / "out/setup.exe").status, 0);
    }
}

// Whichever piece is cut short, the finding names it, also where the setup
// program, which compares a disk only with the disk before it, would go on to
// the next disk: the builder writes the program file and every disk at the
// medium size but the last.
TEST(BuilderRoundTrip, ACutPieceIsNamedWhereverItStands)
{
    struct Case {
        const char* what;
        const char* medium;
        size_t pieces; // as built
        size_t cut;    // the piece cut by 100 bytes: 1 for Disk2.QVN
        const char* shorter_than;
        const char* ending; // of the finding
    };
    // Without compression the sizes can be worked out: the contents are 30 + 5 + 6 + 3000 + 20000
    // = 23041 bytes, plus the headers. Media of 16000 bytes make that two pieces, media of 10000
    // bytes three.
    const Case cases[] = {
        {"Disk2, the last of two", "16000", 2, 1, "the program file", "; the setup program goes on to Disk3.QVN"},
        {"Disk2, before the last", "10000", 3, 1, "the program file", " (corrupt archive, error code 50)"},
        {"Disk3, the last, after a full Disk2", "10000", 3, 2, "Disk2.QVN", " (corrupt archive, error code 50)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        std::string manifest = make_product(scratch, std::string("compressed = false\nmedium_size = ") + c.medium + "\n");
        ASSERT_EQ(run_build(manifest, scratch / "setup.exe", scratch / "stub.exe").status, 0);
        // Taken while the installer is still whole: its list of pieces is used below to add up the
        // disks that follow the cut.
        Inspection built = inspect_archive(scratch / "setup.exe");
        ASSERT_TRUE(built.ok());
        // The index of the cut and the expected message hold only for this number of pieces, so a
        // change in the product's size stops the case here.
        ASSERT_EQ(built.pieces.size(), c.pieces);

        std::string disk = scratch / disk_file_name(c.cut);
        Bytes whole = read_bytes(disk);
        write_bytes(disk, Bytes(whole.begin(), whole.end() - 100));
        int64_t missing = 100;
        for (size_t later = c.cut + 1; later < c.pieces; ++later)
            missing += static_cast<int64_t>(read_bytes(built.pieces[later]).size());
        // For the first case this reads "data area: Disk2.QVN is cut short: 100 bytes are missing
        // (it is shorter than the program file, so no disk follows it); the setup program goes on
        // to Disk3.QVN". In the second case the size of Disk3.QVN is added to the 100.
        std::string finding = "data area: " + disk_file_name(c.cut) + " is cut short: " + std::to_string(missing) +
                              " bytes are missing (it is shorter than " + c.shorter_than + ", so no disk follows it)" +
                              c.ending;
        CommandResult verify = run_verify(scratch / "setup.exe");
        EXPECT_EQ(verify.status, 1);
        EXPECT_NE(verify.err.find(finding), std::string::npos) << verify.err;
        // The wording matters: a cut disk gives "bytes are missing", while "is missing" is what
        // verify says of a file that is not there. No absent disk may be reported here.
        EXPECT_EQ(verify.err.find("is missing"), std::string::npos) << verify.err;
        EXPECT_EQ(run_extract(scratch / "setup.exe", scratch / "x").status, 1);
        EXPECT_FALSE(file_exists(scratch / "x"));
    }
}

// data_size is an int32 and the setup program's file positions are 32-bit: a
// product whose stored data area, or whose program file, would be larger is
// refused with a message that says what to do. The format's bound is
// LARGEST_STORED_SIZE; a small bound stands in for it here.
TEST(BuilderRoundTrip, AProductLargerThanTheFormatTakesIsRefused)
{
    // Options left alone use the format's real bound, 2147483647 bytes; the smaller bounds below
    // are set just for this test.
    EXPECT_EQ(WriteOptions{}.size_limit, int64_t{INT32_MAX});
    struct SizeCase {
        int64_t data_area, program;
        const char* refusal; // null: accepted
    };
    // The bound itself is allowed: 1000 passes and 1001 does not. In each refused row the other
    // size is within the bound, so the message shows which of the two checks refused it.
    const SizeCase sizes[] = {
        {1000, 1000, nullptr},
        {1001, 500, "the stored data area would be 1001 bytes, more than the 1000 an archive can hold"},
        {500, 1001, "the setup program would be 1001 bytes, more than the 1000 it can read"},
    };
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(testing::Message() << c.data_area << " " << c.program);
        if (!c.refusal) {
            EXPECT_NO_THROW(check_stored_sizes(c.data_area, c.program, 1000));
            continue;
        }
        try {
            check_stored_sizes(c.data_area, c.program, 1000);
            // Reached only when nothing was thrown, which would otherwise pass unnoticed. An
            // exception of another type is not caught here and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
        }
    }

    // Through the writer: 600 bytes of content in a file of 700 bytes at most.
    HeaderRecord header;
    header.product_name = "Large";
    EntryRecord entry;
    entry.name = "large.bin";
    // Noise, so the stored data stays near 600 bytes even if the options compress it.
    entry.content = noise(600, 3);
    WriteOptions options;
    // The content alone would fit in 700 bytes; with the stub and the headers in front of it, the
    // single program file does not. That is why the message proposes media: splitting helps here.
    options.size_limit = 700;
    try {
        write_archive(fake_stub(), header, {entry}, options);
        ADD_FAILURE() << "a program file over the bound was written";
    } catch (const BuildError& error) {
        EXPECT_NE(std::string(error.what()).find("set [data] medium_size"), std::string::npos) << error.what();
    }
    // On disks no file is over the bound, and the installer reads back.
    options.medium_size = 400;
    // The bound is still 700, but now it applies to files of at most 400 bytes, and 600 bytes of
    // content need two or more of them.
    ArchiveImage image = write_archive(fake_stub(), header, {entry}, options);
    ASSERT_GE(image.files.size(), 2u);
    ScratchFolder scratch;
    // The pieces get the names that the builder would give them, side by side in one folder,
    // because verify looks for the disks by name.
    for (size_t i = 0; i < image.files.size(); ++i) {
        EXPECT_LE(image.files[i].size(), 400u);
        write_bytes(i == 0 ? scratch / "setup.exe" : scratch / disk_file_name(i), image.files[i]);
    }
    EXPECT_EQ(run_verify(scratch / "setup.exe").status, 0);
    // The stored data area itself over the bound.
    options.size_limit = 500;
    // The media of 400 bytes are still set and do not help: about 600 bytes are over 500 when the
    // data area is counted as a whole, across its disks.
    EXPECT_THROW(write_archive(fake_stub(), header, {entry}, options), BuildError);
}

TEST(BuilderRoundTrip, MediumTooSmallForTheSetupProgramIsRefused)
{
    ScratchFolder scratch;
    // The stub and the archive's header must fit on the first medium, and this product's header
    // texts alone take more than 100 bytes.
    std::string manifest = make_product(scratch, "medium_size = 100\n");
    CommandResult build = run_build(manifest, scratch / "setup.exe", scratch / "stub.exe");
    EXPECT_EQ(build.status, 1);
    EXPECT_NE(build.err.find("medium size 100 is too small"), std::string::npos) << build.err;
    // The refusal comes before any output, so no partial installer is left to be taken for a good
    // one.
    EXPECT_FALSE(file_exists(scratch / "setup.exe"));
}

// With no files the data area would be empty, and a setup program without data
// bytes looks for Disk2.QVN: the builder stores one ignored byte (or an empty
// compressed block) instead.
TEST(BuilderRoundTrip, ProductWithoutFilesKeepsItsDataInTheProgramFile)
{
    // Both settings are needed, because the empty data area is filled differently: by an empty
    // compressed block or by one plain byte.
    for (const char* compressed : {"true", "false"}) {
        SCOPED_TRACE(compressed);
        ScratchFolder scratch;
        write_text(scratch / "manifest.toml",
                   std::string("[product]\nname = \"Nothing\"\n[data]\ncompressed = ") + compressed + "\n");
        write_bytes(scratch / "stub.exe", fake_stub());
        ASSERT_EQ(run_build(scratch / "manifest.toml", scratch / "setup.exe", scratch / "stub.exe").status, 0);
        Inspection inspection = inspect_archive(scratch / "setup.exe");
        ASSERT_TRUE(inspection.ok()) << inspection.failures.front();
        EXPECT_EQ(inspection.header.file_count, 0);
        EXPECT_GT(inspection.header.data_size, 0);
        // A single piece means that the data lies in the program file, and no Disk2.QVN is
        // expected beside it.
        EXPECT_EQ(inspection.pieces.size(), 1u);
    }
}

TEST(BuilderRoundTrip, AnInstallerIsNotAcceptedAsAStub)
{
    ScratchFolder scratch;
    std::string manifest = make_product(scratch, "");
    ASSERT_EQ(run_build(manifest, scratch / "setup.exe", scratch / "stub.exe").status, 0);
    // The finished installer is passed as the stub. Accepting it would put a second archive behind
    // the first in one program file.
    CommandResult again = run_build(manifest, scratch / "again.exe", scratch / "setup.exe");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("not a bare setup program"), std::string::npos) << again.err;

    // The opposite case: the stub alone is a setup program without an archive, and verify must say
    // so instead of finding nothing wrong.
    CommandResult bare = run_verify(scratch / "stub.exe");
    EXPECT_EQ(bare.status, 1);
    EXPECT_NE(bare.err.find("holds no archive"), std::string::npos) << bare.err;
}

} // namespace
