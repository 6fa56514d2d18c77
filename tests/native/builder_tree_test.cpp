// Folder trees as sources: a pattern walks the folders below its fixed part,
// keeps each file's path below it, in byte order, and applies the setup
// program's name rules, the duplicate check and the link rules to every file.
#include "tests/native/builder_support.h"
#include "tools/archive_inspect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// dist/ with files at three depths, a hidden file and a hidden folder.
void make_tree(const ScratchFolder& scratch)
{
    // Each file holds its own path as content, so two files swapped by a build or an extraction
    // would show. The capital letters are there for the byte order, and dist/empty holds nothing
    // but a hidden file.
    for (const char* name : {"dist/App.exe", "dist/B.dll", "dist/a.txt", "dist/a/readme.txt", "dist/a/b/c.txt",
                             "dist/a/b/d.bin", "dist/.hidden", "dist/.git/config", "dist/empty/.keep"})
        write_text(scratch / name, std::string("content of ") + name);
    // build_with names this stub by its path, so it has to exist before a build.
    write_bytes(scratch / "stub.exe", fake_stub());
}

// Reads the names from the archive itself, not from printed text, in the order the entries are
// visited, so callers can check the order too.
std::vector<std::string> entry_names(const std::string& setup)
{
    Inspection inspection = inspect_archive(setup);
    EXPECT_TRUE(inspection.ok()) << (inspection.ok() ? "" : inspection.failures.front());
    std::vector<std::string> names;
    for_each_entry(inspection, [&names](int32_t, EntryVisit& visit) { names.push_back(visit.entry().name.c_str()); });
    return names;
}

CommandResult build_with(const ScratchFolder& scratch, const std::string& file_tables)
{
    write_text(scratch / "manifest.toml", "[product]\nname = \"Tree\"\n\n" + file_tables);
    return run_build(scratch / "manifest.toml", scratch / "setup.exe", scratch / "stub.exe");
}

// Byte order puts capitals first: "B.dll" (0x42) comes before "a.txt" (0x61). "a.txt" comes before
// the files in folder a because a dot (0x2E) is lower than either kind of slash, and "a\b\c.txt"
// comes before "a\readme.txt" because b is lower than r.
TEST(BuilderTree, PatternsKeepPathsBelowTheirFixedFolderInByteOrder)
{
    struct Case {
        const char* file_table;
        // The names as stored, with backslashes, in their exact order.
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"source = \"dist/**\"\n", {"App.exe", "B.dll", "a.txt", "a\\b\\c.txt", "a\\b\\d.bin", "a\\readme.txt"}},
        {"source = \"dist/**\"\ndestination = \"Program\\\\Files\"\n",
         {"Program\\Files\\App.exe", "Program\\Files\\B.dll", "Program\\Files\\a.txt", "Program\\Files\\a\\b\\c.txt",
          "Program\\Files\\a\\b\\d.bin", "Program\\Files\\a\\readme.txt"}},
        {"source = \"dist/*\"\n", {"App.exe", "B.dll", "a.txt"}},
        {"source = \"dist/*/*/*.txt\"\n", {"a\\b\\c.txt"}},
        {"source = \"dist/**/*.txt\"\n", {"a.txt", "a\\b\\c.txt", "a\\readme.txt"}},
        {"source = \"dist/a/**\"\n", {"b\\c.txt", "b\\d.bin", "readme.txt"}},
        {"source = \"dist/**/b/*\"\n", {"a\\b\\c.txt", "a\\b\\d.bin"}},
        {"source = \"dist/**/**/*.bin\"\n", {"a\\b\\d.bin"}},
        {"source = \"./dist//a/*.txt\"\n", {"readme.txt"}},
        // A dot is matched only by a dot, and "**" does not enter hidden folders.
        {"source = \"dist/**/.*\"\n", {".hidden", "empty\\.keep"}},
        {"source = \"dist/.git/*\"\n", {"config"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file_table);
        // A new folder for each case, so no installer or manifest of an earlier case is left to be
        // read.
        ScratchFolder scratch;
        make_tree(scratch);
        CommandResult build = build_with(scratch, std::string("[[file]]\n") + c.file_table);
        // Stops here on failure, as there would be no installer for entry_names to read.
        ASSERT_EQ(build.status, 0) << build.err;
        EXPECT_EQ(entry_names(scratch / "setup.exe"), c.names);
    }
}

// The stored names use backslashes, and extraction has to turn them back into folders:
// "App\a\b\c.txt" comes out as out/App/a/b/c.txt.
TEST(BuilderTree, ATreeComesBackWholeFromExtract)
{
    ScratchFolder scratch;
    make_tree(scratch);
    ASSERT_EQ(build_with(scratch, "[[file]]\nsource = \"dist/**\"\ndestination = \"App\"\n").status, 0);
    ASSERT_EQ(run_extract(scratch / "setup.exe", scratch / "out").status, 0);
    for (const char* name : {"App.exe", "B.dll", "a.txt", "a/readme.txt", "a/b/c.txt", "a/b/d.bin"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read_bytes(scratch / (std::string("out/App/") + name)),
                  read_bytes(scratch / (std::string("dist/") + name)));
    }
    // "**" does not match a name that begins with a dot, so the hidden file was never stored.
    EXPECT_FALSE(file_exists(scratch / "out/App/.hidden"));
}

// Every file of a tree meets the same rules as a file named alone, and a
// mistake anywhere in the tree is found before anything is written.
TEST(BuilderTree, EveryFileOfATreeIsCheckedAndNamedInTheMessage)
{
    struct Case {
        const char* what;
        std::vector<std::string> files; // below dist/
        // An empty link_from means no link. link_to is written into the link as it stands, so a
        // relative one is looked up from the link's own folder.
        std::string link_from, link_to;     // a link below dist/, if any
        const char* file_tables;
        // A part of the error text; the scratch folder's name changes with every run, so whole
        // messages cannot be compared.
        const char* message;
    };
    const Case cases[] = {
        {"a device name deep down", {"ok.txt", "sub/deeper/con.txt"}, "", "", "[[file]]\nsource = \"dist/**\"\n",
         ":4: file[1].source: unsafe destination \"sub\\deeper\\con.txt\" names a device"},
        {"the uninstaller's name at the top of the folder", {"Uninstall.exe"}, "", "",
         "[[file]]\nsource = \"dist/**\"\n", "one of the setup program's own files"},
        {"two names that differ in case only", {"sub/Read.me", "sub/read.me"}, "", "",
         "[[file]]\nsource = \"dist/**\"\n", "\"sub\\read.me\" is already installed by the entry at"},
        {"a tree over a file named before", {"a.txt", "sub/b.txt"}, "", "",
         "[[file]]\nsource = \"dist/sub/b.txt\"\ndestination = \"sub\\\\b.txt\"\n[[file]]\nsource = \"dist/**\"\n",
         ":7: file[2].source: \"sub\\b.txt\" is already installed by the entry at"},
        {"a backslash in a file name", {"odd\\name.txt"}, "", "", "[[file]]\nsource = \"dist/**\"\n",
         "the file name \"odd\\name.txt\" holds \"\\\", which a Windows file name cannot hold; rename the file"},
        {"a question mark in a file name", {"sub/why?.txt"}, "", "", "[[file]]\nsource = \"dist/**\"\n",
         "\"sub/why?.txt\" holds \"?\""},
        {"a link out of the tree", {"a.txt"}, "sub/passwd", "/etc/passwd", "[[file]]\nsource = \"dist/**\"\n",
         "/dist/sub/passwd is a link to /etc/passwd, outside "},
        {"a link to a folder out of the tree", {"a.txt"}, "plugins", "/etc", "[[file]]\nsource = \"dist/**\"\n",
         "/dist/plugins is a link to /etc, outside "},
        {"a link to nothing", {"a.txt"}, "gone.txt", "nowhere.txt", "[[file]]\nsource = \"dist/*\"\n",
         "/dist/gone.txt is a link that leads nowhere"},
        {"a folder named as a file", {"a.txt"}, "", "", "[[file]]\nsource = \"dist\"\n",
         "\"dist\" is not a file but a folder; write \"dist/**\" to take it with its subfolders"},
        {"a tree with no file", {}, "", "", "[[file]]\nsource = \"none/**\"\n", "\"none/**\" matches no file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        write_bytes(scratch / "stub.exe", fake_stub());
        // Made here because a case may list no files, and then nothing else would create dist.
        ASSERT_EQ(std::system(("mkdir -p '" + (scratch / "dist") + "'").c_str()), 0);
        for (const std::string& file : c.files)
            write_text(scratch / ("dist/" + file), "x");
        if (!c.link_from.empty()) {
            // symlink makes no folders, and dist/sub is not there yet when the only file is a.txt.
            make_folders_for(scratch / ("dist/" + c.link_from));
            ASSERT_EQ(symlink(c.link_to.c_str(), (scratch / ("dist/" + c.link_from)).c_str()), 0);
        }
        CommandResult build = build_with(scratch, c.file_tables);
        EXPECT_EQ(build.status, 1);
        EXPECT_NE(build.err.find(c.message), std::string::npos) << build.err;
        EXPECT_FALSE(file_exists(scratch / "setup.exe"));
    }
}

// A link to a file inside the tree is stored with that file's content under
// the link's own name; a link to a folder is not followed, so nothing is
// stored twice and no loop is walked.
TEST(BuilderTree, LinksInsideTheTreeAreReadAndFolderLinksNotFollowed)
{
    ScratchFolder scratch;
    write_bytes(scratch / "stub.exe", fake_stub());
    // Written before the links, because this is what creates dist/lib for them.
    write_text(scratch / "dist/lib/libx.so.1", "library");
    ASSERT_EQ(symlink("libx.so.1", (scratch / "dist/lib/libx.so").c_str()), 0);
    // Leads from dist/lib back up to dist, so a walk that followed it would go through
    // lib/loop/lib/loop without end.
    ASSERT_EQ(symlink("..", (scratch / "dist/lib/loop").c_str()), 0);
    // A second way to dist/lib: if it were followed, the list below would also hold
    // "again\libx.so" and "again\libx.so.1".
    ASSERT_EQ(symlink("lib", (scratch / "dist/again").c_str()), 0);
    CommandResult build = build_with(scratch, "[[file]]\nsource = \"dist/**\"\n");
    ASSERT_EQ(build.status, 0) << build.err;
    // The shorter name comes first, as it is the beginning of the other. Neither folder link
    // leaves an entry of its own.
    EXPECT_EQ(entry_names(scratch / "setup.exe"), (std::vector<std::string>{"lib\\libx.so", "lib\\libx.so.1"}));
    ASSERT_EQ(run_extract(scratch / "setup.exe", scratch / "out").status, 0);
    // The link comes out with the bytes of the file it pointed to.
    EXPECT_EQ(read_bytes(scratch / "out/lib/libx.so"), read_bytes(scratch / "dist/lib/libx.so.1"));
}

} // namespace
