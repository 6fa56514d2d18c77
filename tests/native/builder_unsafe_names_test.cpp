// Archives with names that would leave the extraction folder, crafted with the
// writer's lower level (the manifest refuses them): list, verify and extract
// refuse them, and nothing is written, inside the folder or outside it. Nor does
// extract leave its folder through a symbolic link that stands in it already.
#include "archive/archive_header.h"
#include "archive/name_rules.h"
#include "tests/native/builder_support.h"
#include "tools/archive_writer.h"
#include "tools/build_error.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Crafts small archives that break naming or size rules, runs the command-line tools on them and
// checks exit status, messages and what is left on disk. Most tests take the same path: entry and
// header records go to write_archive, the first file of the image is stored in a scratch folder,
// and verify, list or extract then reads it from there. A harmless good.txt usually stands beside
// the bad record, to show whether the rest of the archive is still handled. The default content is
// the three bytes "bad", which the extraction tests look for in the written files.
EntryRecord entry_named(const std::string& name)
{
    EntryRecord entry;
    entry.name = name;
    entry.content = Bytes{'b', 'a', 'd'};
    return entry;
}

// Hands the records to write_archive as they are, so a test can store names that break the rules.
// It returns void because ASSERT_EQ needs that; a failed assertion leaves this helper alone, and
// the calling test runs on.
void write_crafted(const std::string& path, const std::vector<EntryRecord>& entries, uint32_t flags)
{
    HeaderRecord header;
    header.flags = flags;
    header.product_name = "Crafted";
    ArchiveImage image = write_archive(fake_stub(), header, entries, WriteOptions{});
    // The image must consist of one file, as files[0] is the one stored: a second would be lost,
    // and an empty list would be indexed out of range.
    ASSERT_EQ(image.files.size(), 1u);
    write_bytes(path, image.files[0]);
}

// Counts what stands directly in a folder, links and hidden files included, without going into
// subfolders. A folder that cannot be opened gives 0, the same as an empty one; the callers expect
// 1, so a missing folder fails them too.
size_t entries_in(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    size_t count = 0;
    while (dirent* item = readdir(dir)) {
        std::string name = item->d_name;
        // readdir also reports the folder itself and its parent; counting them would make a folder
        // with one file give 3.
        if (name != "." && name != "..")
            ++count;
    }
    closedir(dir);
    return count;
}

TEST(BuilderUnsafeNames, ExtractRefusesNamesThatLeaveTheFolder)
{
    // The names cover both separators, absolute paths, drive prefixes and a bare parent.
    // "deep\..\..\evil.txt" goes one folder down and two up, so it ends one above the start. The
    // last one, even with its spaces ignored, would only come back to the start, yet it must be
    // refused as well.
    const char* unsafe[] = {"..\\evil.txt", "../evil.txt",  "deep\\..\\..\\evil.txt", "deep/../../evil.txt",
                            "\\evil.txt",   "/tmp/evil.txt", "C:\\evil.txt",          "C:evil.txt",
                            "a:b",          "..",            "deep\\ .. \\evil.txt"};
    // The two rounds show that the refusal does not depend on compression or checksums being in
    // use.
    for (uint32_t flags : {0u, FLAG_COMPRESSED | FLAG_CHECKSUMS}) {
        for (const char* name : unsafe) {
            SCOPED_TRACE(testing::Message() << name << " flags " << flags);
            // A fresh folder for each name keeps a file that escaped in one round from changing
            // the counts of the next.
            ScratchFolder scratch;
            // A good entry first: it is not written either, since the archive is refused as a whole.
            write_crafted(scratch / "in/setup.exe", {entry_named("good.txt"), entry_named(name)}, flags);

            // The destination lies two levels below the scratch folder, so that an escape stays
            // countable: "../evil.txt" from in/out would land in in/, and one level more in the
            // scratch folder itself.
            CommandResult extract = run_extract(scratch / "in/setup.exe", scratch / "in/out");
            EXPECT_EQ(extract.status, 1);
            // Entries are numbered from 1, so the bad one after good.txt is entry 2. The message
            // must show the name as it was stored, with its separators unchanged.
            EXPECT_NE(extract.err.find("entry 2 \"" + std::string(name) + "\": the name"), std::string::npos)
                << extract.err;
            EXPECT_NE(extract.err.find("would leave its destination folder"), std::string::npos);
            EXPECT_NE(extract.err.find("error code 120"), std::string::npos);
            EXPECT_NE(extract.err.find("nothing was written"), std::string::npos);
            // The destination folder itself must not appear either, so the refusal has to come
            // before any folder is made.
            EXPECT_FALSE(file_exists(scratch / "in/out"));
            EXPECT_EQ(entries_in(scratch / "in"), 1u); // setup.exe alone
            EXPECT_EQ(entries_in(scratch.path()), 1u);  // in/ alone
            // The absolute name points outside the scratch folder, where the counts above see
            // nothing. The check needs a /tmp in which no such file stood before the test.
            EXPECT_FALSE(file_exists("/tmp/evil.txt"));

            CommandResult verify = run_verify(scratch / "in/setup.exe");
            EXPECT_EQ(verify.status, 1);
            EXPECT_NE(verify.err.find("error code 120"), std::string::npos) << verify.err;
        }
    }
}

// The reader refuses a name or a label with code 120 at the first rule it breaks;
// every command says which of the two breaks which rule, and ends cleanly, also
// for names far longer than a text the reader ever holds.
TEST(BuilderUnsafeNames, TheFindingNamesTheFieldAndTheRuleItBreaks)
{
    struct Case {
        const char* what;
        EntryRecord entry;
        std::string finding;
    };
    // Starts from entry_named, so the records differ from a good entry just in the fields a case
    // is about.
    auto entry = [](const std::string& name, uint32_t type, uint32_t attributes, const std::string& label) {
        EntryRecord record = entry_named(name);
        record.type = type;
        record.attributes = attributes;
        record.label = label;
        return record;
    };
    // The expected message shows the first 80 bytes, three dots and the full length, here 1000001
    // bytes.
    const std::string huge(1000001, 'n');
    const std::string shown_huge = "\"" + huge.substr(0, 80) + "...\" (1000001 bytes)";
    // A finding gives the entry's name first and then the field at fault, so a bad name appears
    // twice and a bad label follows a good name. "Tools\com3" expects a device to be recognised in
    // lower case and below a folder.
    const Case cases[] = {
        {"a shortcut label that leaves its folder", entry("a.txt", ENTRY_NORMAL, ATTR_DESKTOP_SHORTCUT, "..\\x"),
         "entry 2 \"a.txt\": the label \"..\\x\" would leave its destination folder"},
        {"a device name", entry("NUL", ENTRY_NORMAL, 0, ""), "entry 2 \"NUL\": the name \"NUL\" names a device"},
        {"the uninstaller", entry("uninstall.exe", ENTRY_STARTUP, 0, ""),
         "entry 2 \"uninstall.exe\": the name \"uninstall.exe\" is one of the setup program's own files"},
        {"a device as shortcut label", entry("a.txt", ENTRY_NORMAL, ATTR_START_MENU_SHORTCUT, "Tools\\com3"),
         "entry 2 \"a.txt\": the label \"Tools\\com3\" names a device"},
        {"a font label over the limit", entry("a.ttf", ENTRY_FONT, 0, std::string(8192, 'f')),
         "entry 2 \"a.ttf\": the label \"" + std::string(80, 'f') + "...\" (8192 bytes) is too long"},
        {"a name of a million bytes", entry(huge, ENTRY_NORMAL, 0, ""),
         "entry 2 " + shown_huge + ": the name " + shown_huge + " is too long"},
        {"a label of a million bytes", entry("a.txt", ENTRY_SHARED, 0, huge),
         "entry 2 \"a.txt\": the label " + shown_huge + " is too long"},
    };
    for (uint32_t flags : {0u, FLAG_COMPRESSED | FLAG_CHECKSUMS}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", flags " << flags);
            ScratchFolder scratch;
            write_crafted(scratch / "setup.exe", {entry_named("good.txt"), c.entry}, flags);

            CommandResult verify = run_verify(scratch / "setup.exe");
            EXPECT_EQ(verify.status, 1);
            // Failure output is cut to 600 bytes, so a message that did carry the million bytes
            // would not flood the log.
            EXPECT_NE(verify.err.find(c.finding), std::string::npos) << verify.err.substr(0, 600);
            EXPECT_NE(verify.err.find("(corrupt archive, error code 120)"), std::string::npos);
            // The name may appear twice in a finding, each time cut to 80 bytes; a single uncut
            // copy would already exceed this bound a thousandfold.
            EXPECT_LT(verify.err.size(), 1000u) << "a long name is shown by its start";

            CommandResult list = run_list(scratch / "setup.exe");
            EXPECT_EQ(list.status, 1);
            EXPECT_NE(list.err.find(c.finding), std::string::npos) << list.err.substr(0, 600);
            EXPECT_NE(list.err.find("(corrupt archive, error code 120)"), std::string::npos);
            // Unlike extract, list does not hold back the good entry: it is printed to standard
            // output although the command ends with status 1.
            EXPECT_NE(list.out.find("good.txt"), std::string::npos) << list.out;

            CommandResult extract = run_extract(scratch / "setup.exe", scratch / "out");
            EXPECT_EQ(extract.status, 1);
            EXPECT_NE(extract.err.find(c.finding), std::string::npos) << extract.err.substr(0, 600);
            EXPECT_NE(extract.err.find("(corrupt archive, error code 120)"), std::string::npos);
            EXPECT_FALSE(file_exists(scratch / "out"));
        }
    }
}

// A path that one entry needs as a folder and another names as a file is refused
// by the setup program's check (code 120) in either order; verify, list and
// extract find it too, and extract writes nothing.
TEST(BuilderUnsafeNames, AFileThatIsAlsoAnotherEntrysFolderIsAFinding)
{
    struct Case {
        const char* first;
        const char* second;
    };
    // The pairs cover both orders, file before folder and folder before file. In the third, the
    // bytes C3 89 and C3 A9 are the upper and lower case of one letter, so both names fold to the
    // same text.
    const Case cases[] = {
        {"docs", "docs\\a.txt"},
        {"Docs\\a.txt", "DOCS"},
        {"\xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\x89/a.txt"}, // case folded beyond ASCII
        {"docs", "docs.\\a.txt"},                             // a trailing dot names the same folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        ScratchFolder scratch;
        write_crafted(scratch / "setup.exe", {entry_named("good.txt"), entry_named(c.first), entry_named(c.second)},
                      FLAG_COMPRESSED | FLAG_CHECKSUMS);
        // The clash shows when the second name of the pair is reached, which is entry 3 after
        // good.txt. The wording is the same for both orders.
        const std::string finding = "entry 3 \"" + std::string(c.second) +
                                    "\": the name is a folder of an earlier entry, or one of its folders an "
                                    "earlier entry's file (the setup program refuses it) (corrupt archive, error code 120)";
        CommandResult verify = run_verify(scratch / "setup.exe");
        EXPECT_EQ(verify.status, 1);
        EXPECT_NE(verify.err.find(finding), std::string::npos) << verify.err;
        CommandResult list = run_list(scratch / "setup.exe");
        EXPECT_EQ(list.status, 1);
        EXPECT_NE(list.err.find(finding), std::string::npos) << list.err;
        CommandResult extract = run_extract(scratch / "setup.exe", scratch / "out");
        EXPECT_EQ(extract.status, 1);
        EXPECT_NE(extract.err.find(finding), std::string::npos) << extract.err;
        EXPECT_FALSE(file_exists(scratch / "out"));
    }
    // Names of different destination folders, or one name twice, do not clash.
    ScratchFolder scratch;
    // A shared entry goes below its own folder, so its "docs" is not the plain file "docs". The
    // plain "docs" and "DOCS" are one name twice, which is accepted.
    EntryRecord shared = entry_named("docs\\a.txt");
    shared.type = ENTRY_SHARED;
    write_crafted(scratch / "setup.exe", {entry_named("docs"), shared, entry_named("DOCS")}, FLAG_CHECKSUMS);
    CommandResult verify = run_verify(scratch / "setup.exe");
    EXPECT_EQ(verify.status, 0) << verify.err;
}

// A header whose names or texts are longer than the setup program takes is refused
// whole (code 24); one that is just within the bounds is read.
TEST(BuilderUnsafeNames, HeaderNamesAndTextsOverTheirBoundsAreFindings)
{
    using Setter = void (*)(HeaderRecord& header, size_t size);
    // The lambdas capture nothing, which lets them convert to the plain function pointer Setter;
    // one with a capture would not compile here.
    const Setter publisher = [](HeaderRecord& h, size_t n) { h.publisher.assign(n, 'p'); };
    const Setter registry_key = [](HeaderRecord& h, size_t n) { h.product_registry_key.assign(n, 'k'); };
    const Setter readme = [](HeaderRecord& h, size_t n) { h.readme_text.assign(n, 'r'); };
    const Setter exit_batch = [](HeaderRecord& h, size_t n) { h.exit_batch.assign(n, 'e'); };
    struct Case {
        const char* what;
        Setter set;
        size_t size;
        bool accepted;
    };
    // Both bounds are inclusive: a read-me of HEADER_TEXT_MAX_BYTES bytes passes and one byte more
    // is refused. Publisher and read-me are tried on both sides of their bound, the other two just
    // above it.
    const Case cases[] = {
        {"publisher", publisher, NAME_MAX_BYTES, true},
        {"publisher", publisher, NAME_MAX_BYTES + 1, false},
        {"registry key", registry_key, NAME_MAX_BYTES + 1, false},
        {"read-me", readme, HEADER_TEXT_MAX_BYTES, true},
        {"read-me", readme, HEADER_TEXT_MAX_BYTES + 1, false},
        {"read-me", readme, 1200000, false},
        {"exit batch", exit_batch, HEADER_TEXT_MAX_BYTES + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " of " << c.size << " bytes");
        ScratchFolder scratch;
        // The header is built here and not by write_crafted, which sets the flags and product name
        // alone and takes no other header fields.
        HeaderRecord header;
        header.flags = FLAG_CHECKSUMS;
        header.product_name = "Crafted";
        c.set(header, c.size);
        ArchiveImage image = write_archive(fake_stub(), header, {entry_named("good.txt")}, WriteOptions{});
        write_bytes(scratch / "setup.exe", image.files[0]);
        CommandResult verify = run_verify(scratch / "setup.exe");
        if (c.accepted) {
            EXPECT_EQ(verify.status, 0) << verify.err;
            continue;
        }
        EXPECT_EQ(verify.status, 1);
        EXPECT_NE(verify.err.find("header: corrupt archive, error code 24 (a name or text is longer than the "
                                  "setup program takes)"),
                  std::string::npos)
            << verify.err;
        EXPECT_EQ(run_list(scratch / "setup.exe").status, 1);
    }
}

// The start-menu folder is the one name of the header that is joined to a folder.
TEST(BuilderUnsafeNames, AStartMenuFolderThatBreaksARuleIsNamed)
{
    ScratchFolder scratch;
    HeaderRecord header;
    header.product_name = "Crafted";
    // One folder down and two up leads above the start, and Startup would then be a folder beside
    // it. The single entry is harmless, so the finding can come from the header alone.
    header.product_start_menu = "Tools\\..\\..\\Startup";
    ArchiveImage image = write_archive(fake_stub(), header, {entry_named("good.txt")}, WriteOptions{});
    write_bytes(scratch / "setup.exe", image.files[0]);
    CommandResult verify = run_verify(scratch / "setup.exe");
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.err.find("header: the start-menu folder \"Tools\\..\\..\\Startup\" would leave its destination "
                              "folder"),
              std::string::npos)
        << verify.err;
    EXPECT_NE(verify.err.find("(corrupt archive, error code 120)"), std::string::npos) << verify.err;
}

// A zero byte would end a stored text early, so the writer refuses one in any
// text of the header or of an entry, and says which record holds it.
TEST(BuilderUnsafeNames, TheWriterRefusesAZeroByteInsideAText)
{
    HeaderRecord header;
    header.product_name = "Crafted";
    EntryRecord labelled = entry_named("a.txt");
    // The length must be given: built from the literal alone, the string would stop at the zero
    // byte and hold just "Say". The 9 is 3 letters, the zero and 5 letters.
    labelled.label = std::string("Say\0Hello", 9);
    HeaderRecord zero_in_readme = header;
    zero_in_readme.readme_text = std::string("Read\0me", 7);
    // The header is held by reference, so both header records must outlive the table; the entry is
    // a copy.
    struct Case {
        const HeaderRecord& header;
        EntryRecord entry;
        const char* message;
    };
    // The messages quote a text up to its zero byte, so the name "a", zero, ".txt" appears as "a"
    // both as the entry's name and as the text.
    const Case cases[] = {
        {zero_in_readme, entry_named("a.txt"), "the header: the text that starts \"Read\" holds a zero byte"},
        {header, labelled, "the entry \"a.txt\": the text that starts \"Say\" holds a zero byte"},
        {header, entry_named(std::string("a\0.txt", 6)), "the entry \"a\": the text that starts \"a\" holds a zero byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            // The result is dropped because a BuildError is expected; the next line is reached
            // just when nothing was thrown, and records the failure.
            write_archive(fake_stub(), c.header, {c.entry}, WriteOptions{});
            ADD_FAILURE() << "written";
        } catch (const BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

// A link where a file or one of its folders belongs is refused and left as it
// is; the other entries are written, and the exit status tells of the refusal.
TEST(BuilderUnsafeNames, ExtractNeverWritesThroughASymbolicLink)
{
    ScratchFolder scratch;
    write_text(scratch / "outside/kept.txt", "keep");
    // symlink and mkfifo do not create parent folders, so the destination has to exist before the
    // traps are laid in it.
    ASSERT_EQ(mkdir((scratch / "out").c_str(), 0777), 0);
    ASSERT_EQ(symlink((scratch / "outside/kept.txt").c_str(), (scratch / "out/to-file.txt").c_str()), 0);
    // This link's target does not exist. A check that follows links would find the path free, and
    // opening it for writing would then create made.txt outside.
    ASSERT_EQ(symlink((scratch / "outside/made.txt").c_str(), (scratch / "out/dangling.txt").c_str()), 0);
    ASSERT_EQ(symlink((scratch / "outside").c_str(), (scratch / "out/Docs").c_str()), 0);
    // Opening a pipe for writing waits until a reader opens it, so an extract that tried would
    // hang here instead of failing.
    ASSERT_EQ(mkfifo((scratch / "out/pipe.txt").c_str(), 0666), 0);
    // good.txt comes last, so its presence afterwards shows that four refusals did not end the
    // run.
    write_crafted(scratch / "setup.exe",
                  {entry_named("to-file.txt"), entry_named("dangling.txt"), entry_named("Docs\\c.txt"),
                   entry_named("pipe.txt"), entry_named("good.txt")},
                  FLAG_CHECKSUMS);

    CommandResult extract = run_extract(scratch / "setup.exe", scratch / "out");
    EXPECT_EQ(extract.status, 1);
    const std::string refused[] = {
        "cannot write " + (scratch / "out/to-file.txt") + ": a symbolic link stands for the file; "
                                                          "nothing is written through it",
        "cannot write " + (scratch / "out/dangling.txt") + ": a symbolic link stands for the file",
        "cannot write " + (scratch / "out/Docs/c.txt") + ": a symbolic link stands for one of its folders",
        "cannot write " + (scratch / "out/pipe.txt") + ": something other than a file stands there",
    };
    for (const std::string& message : refused)
        EXPECT_NE(extract.err.find(message), std::string::npos) << message << "\n" << extract.err;
    EXPECT_EQ(read_bytes(scratch / "outside/kept.txt"), (Bytes{'k', 'e', 'e', 'p'}));
    // kept.txt alone: a made.txt written through the dangling link, or a c.txt through Docs, would
    // raise the count.
    EXPECT_EQ(entries_in(scratch / "outside"), 1u);
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and report the regular file behind it,
    // even if the link were intact.
    ASSERT_EQ(lstat((scratch / "out/to-file.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(read_bytes(scratch / "out/good.txt"), (Bytes{'b', 'a', 'd'}));
    // Standard output must be exactly the one path written and a newline, so refused files are not
    // reported as extracted.
    EXPECT_EQ(extract.out, scratch / "out/good.txt\n");
}

// The counterpart to the refusals: both separators become folders below the destination, while
// fonts go below fonts/ and shared files below shared/ with their own folders kept, so
// "lib\common.dll" ends as shared/lib/common.dll.
TEST(BuilderUnsafeNames, SafeNamesWithFoldersAreWrittenBelowTheFolder)
{
    ScratchFolder scratch;
    EntryRecord font = entry_named("Sans.ttf");
    font.type = ENTRY_FONT;
    EntryRecord shared = entry_named("lib\\common.dll");
    shared.type = ENTRY_SHARED;
    write_crafted(scratch / "setup.exe", {entry_named("a\\b\\c.txt"), entry_named("d/e.txt"), font, shared},
                  FLAG_CHECKSUMS);
    CommandResult extract = run_extract(scratch / "setup.exe", scratch / "out");
    ASSERT_EQ(extract.status, 0) << extract.err;
    for (const char* path : {"out/a/b/c.txt", "out/d/e.txt", "out/fonts/Sans.ttf", "out/shared/lib/common.dll"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(read_bytes(scratch / path), (Bytes{'b', 'a', 'd'}));
    }
}

} // namespace
