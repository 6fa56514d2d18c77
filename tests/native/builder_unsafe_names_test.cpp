// Archives with names that would leave the extraction folder, crafted with the
// writer's lower level (the manifest refuses them): list, verify and extract
// refuse them, and nothing is written, inside the folder or outside it.
#include "archive/archive_header.h"
#include "tests/native/builder_support.h"
#include "tools/archive_writer.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>

namespace {

EntryRecord entry_named(const std::string& name)
{
    EntryRecord entry;
    entry.name = name;
    entry.content = Bytes{'b', 'a', 'd'};
    return entry;
}

void write_crafted(const std::string& path, const std::vector<EntryRecord>& entries, uint32_t flags)
{
    HeaderRecord header;
    header.flags = flags;
    header.product_name = "Crafted";
    ArchiveImage image = write_archive(fake_stub(), header, entries, WriteOptions{});
    ASSERT_EQ(image.files.size(), 1u);
    write_bytes(path, image.files[0]);
}

size_t entries_in(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    size_t count = 0;
    while (dirent* item = readdir(dir)) {
        std::string name = item->d_name;
        if (name != "." && name != "..")
            ++count;
    }
    closedir(dir);
    return count;
}

TEST(BuilderUnsafeNames, ExtractRefusesNamesThatLeaveTheFolder)
{
    const char* unsafe[] = {"..\\evil.txt", "../evil.txt",  "deep\\..\\..\\evil.txt", "deep/../../evil.txt",
                            "\\evil.txt",   "/tmp/evil.txt", "C:\\evil.txt",          "C:evil.txt",
                            "a:b",          "..",            "deep\\ .. \\evil.txt"};
    for (uint32_t flags : {0u, FLAG_COMPRESSED | FLAG_CHECKSUMS}) {
        for (const char* name : unsafe) {
            SCOPED_TRACE(testing::Message() << name << " flags " << flags);
            ScratchFolder scratch;
            // A good entry first: it is not written either, since the archive is refused as a whole.
            write_crafted(scratch / "in/setup.exe", {entry_named("good.txt"), entry_named(name)}, flags);

            CommandResult extract = run_extract(scratch / "in/setup.exe", scratch / "in/out");
            EXPECT_EQ(extract.status, 1);
            EXPECT_NE(extract.err.find("entry 2 \"" + std::string(name) + "\": the name"), std::string::npos)
                << extract.err;
            EXPECT_NE(extract.err.find("would leave its destination folder"), std::string::npos);
            EXPECT_NE(extract.err.find("error code 120"), std::string::npos);
            EXPECT_NE(extract.err.find("nothing was written"), std::string::npos);
            EXPECT_FALSE(file_exists(scratch / "in/out"));
            EXPECT_EQ(entries_in(scratch / "in"), 1u); // setup.exe alone
            EXPECT_EQ(entries_in(scratch.path()), 1u);  // in/ alone
            EXPECT_FALSE(file_exists("/tmp/evil.txt"));

            CommandResult verify = run_verify(scratch / "in/setup.exe");
            EXPECT_EQ(verify.status, 1);
            EXPECT_NE(verify.err.find("error code 120"), std::string::npos) << verify.err;
        }
    }
}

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
