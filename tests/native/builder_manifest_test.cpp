// Manifest problems: every message names the manifest file, the line and the key,
// and nothing is written.
#include "tests/native/builder_support.h"
#include "tools/archive_inspect.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct BadManifest {
    const char* what;
    const char* text;
    int line;
    const char* key;
    const char* message;
};

const BadManifest bad_manifests[] = {
    {"no product table", "[flags]\nautomatic = true\n", 1, "product", "missing table [product]"},
    {"no product name", "[product]\npublisher = \"P\"\n", 1, "product.name", "missing key"},
    {"empty product name", "[product]\nname = \"\"\n", 2, "product.name", "empty"},
    {"a flag that is not a boolean", "[product]\nname = \"P\"\n\n[flags]\nautomatic = \"yes\"\n", 5,
     "flags.automatic", "expected true or false, found a string"},
    {"a text that is not a string", "[product]\nname = \"P\"\nversion = 2.5\n", 3, "product.version",
     "expected a string, found a number"},
    {"a misspelt flag", "[product]\nname = \"P\"\n[flags]\nuninstalable = true\n", 4, "flags.uninstalable",
     "unknown key"},
    {"an unknown table", "[product]\nname = \"P\"\n[extras]\nx = 1\n", 3, "extras", "unknown key"},
    {"a TOML syntax error", "[product]\nname = \"P\n", 2, "", ""},
    {"both a text and its file", "[product]\nname = \"P\"\n[texts]\nwelcome = \"hi\"\nwelcome_file = \"w.txt\"\n", 5,
     "texts.welcome_file", "either welcome or welcome_file"},
    {"a text file that is missing", "[product]\nname = \"P\"\n[scripts]\nexit_file = \"gone.bat\"\n", 4,
     "scripts.exit_file", "cannot read"},
    {"a level out of range", "[product]\nname = \"P\"\n[data]\nlevel = 99\n", 4, "data.level", "must lie between"},
    {"a medium size of 0", "[product]\nname = \"P\"\n[data]\nmedium_size = 0\n", 4, "data.medium_size",
     "must lie between"},
    {"an invalid date", "[product]\nname = \"P\"\ndate = \"2023-02-30 00:00:00\"\n", 3, "product.date",
     "expected a date"},
    {"a file without source", "[product]\nname = \"P\"\n\n[[file]]\ndestination = \"a.txt\"\n", 4,
     "file[1].source", "missing key"},
    {"a missing source", "[product]\nname = \"P\"\n[[file]]\nsource = \"a.txt\"\n[[file]]\nsource = \"gone.txt\"\n", 5,
     "file[2].source", "\"gone.txt\" does not exist"},
    {"a glob that matches nothing", "[product]\nname = \"P\"\n[[file]]\nsource = \"nothing/*.txt\"\n", 3,
     "file[1].source", "matches no file"},
    {"a folder as source", "[product]\nname = \"P\"\n[[file]]\nsource = \"sub\"\n", 3, "file[1].source",
     "is not a file"},
    {"an unknown type", "[product]\nname = \"P\"\n[[file]]\nsource = \"a.txt\"\ntype = \"exe\"\n", 5,
     "file[1].type", "unknown type \"exe\""},
    {"a shortcut for a shared file",
     "[product]\nname = \"P\"\n[[file]]\nsource = \"a.txt\"\ntype = \"shared\"\ndesktop = true\n", 6,
     "file[1].desktop", "normal and startup files only"},
    {"a wrong date choice", "[product]\nname = \"P\"\n[[file]]\nsource = \"a.txt\"\ndate = \"yesterday\"\n", 5,
     "file[1].date", "expected a date"},
    {"two files with one destination",
     "[product]\nname = \"P\"\n[[file]]\nsource = \"a.txt\"\n[[file]]\nsource = \"sub/b.txt\"\n"
     "destination = \"A.TXT\"\n",
     5, "file[2].destination", "already installed by the entry at"},
    {"one label for many files", "[product]\nname = \"P\"\n[[file]]\nsource = \"sub/*.txt\"\nlabel = \"L\"\n", 3,
     "file[1].label", "one label for a glob that matches 2 files"},
    {"file not as tables", "file = 3\n[product]\nname = \"P\"\n", 1, "file", "expected [[file]] tables"},
};

TEST(BuilderManifest, ErrorsNameFileLineAndKey)
{
    for (const BadManifest& bad : bad_manifests) {
        SCOPED_TRACE(bad.what);
        ScratchFolder scratch;
        write_text(scratch / "a.txt", "a");
        write_text(scratch / "sub/b.txt", "b");
        write_text(scratch / "sub/c.txt", "c");
        write_bytes(scratch / "stub.exe", fake_stub());
        write_text(scratch / "manifest.toml", bad.text);
        CommandResult build = run_build(scratch / "manifest.toml", scratch / "setup.exe", scratch / "stub.exe");
        EXPECT_EQ(build.status, 1);
        std::string where = scratch / "manifest.toml" + ":" + std::to_string(bad.line) + ": " + bad.key;
        EXPECT_NE(build.err.find(where), std::string::npos) << build.err;
        EXPECT_NE(build.err.find(bad.message), std::string::npos) << build.err;
        EXPECT_FALSE(file_exists(scratch / "setup.exe"));
    }
}

TEST(BuilderManifest, UnsafeDestinationsAndLabelsAreRefused)
{
    const char* unsafe[] = {"..\\\\evil.txt", "../evil.txt", "a\\\\..\\\\..\\\\evil.txt", "C:\\\\evil.txt",
                            "C:evil.txt",     "\\\\evil.txt", "/etc/evil", "a:b", "Docs\\\\..."};
    for (const char* name : unsafe) {
        for (const char* key : {"destination", "label"}) {
            SCOPED_TRACE(std::string(key) + " " + name);
            ScratchFolder scratch;
            write_text(scratch / "a.txt", "a");
            write_bytes(scratch / "stub.exe", fake_stub());
            write_text(scratch / "manifest.toml", std::string("[product]\nname = \"P\"\n[[file]]\nsource = \"a.txt\"\n"
                                                              "desktop = true\n") +
                                                      key + " = \"" + name + "\"\n");
            CommandResult build = run_build(scratch / "manifest.toml", scratch / "setup.exe", scratch / "stub.exe");
            EXPECT_EQ(build.status, 1);
            EXPECT_NE(build.err.find(":6: file[1]." + std::string(key) + ": unsafe"), std::string::npos) << build.err;
            EXPECT_FALSE(file_exists(scratch / "setup.exe"));
        }
    }
}

TEST(BuilderManifest, AnUnsafeStartMenuFolderIsRefused)
{
    for (const char* folder : {"..\\\\Startup", "C:\\\\Evil", "\\\\Evil"}) {
        SCOPED_TRACE(folder);
        ScratchFolder scratch;
        write_text(scratch / "a.txt", "a");
        write_bytes(scratch / "stub.exe", fake_stub());
        write_text(scratch / "manifest.toml", std::string("[product]\nname = \"P\"\nstart_menu = \"") + folder +
                                                  "\"\n[[file]]\nsource = \"a.txt\"\n");
        CommandResult build = run_build(scratch / "manifest.toml", scratch / "setup.exe", scratch / "stub.exe");
        EXPECT_EQ(build.status, 1);
        EXPECT_NE(build.err.find(":3: product.start_menu: unsafe"), std::string::npos) << build.err;
        EXPECT_FALSE(file_exists(scratch / "setup.exe"));
    }
}

TEST(BuilderManifest, TextsAndScriptsComeInlineOrFromFilesAndFlagsByName)
{
    ScratchFolder scratch;
    write_text(scratch / "texts/license.txt", "You may.\r\n");
    write_text(scratch / "pre.bat", "@echo pre\r\n");
    write_bytes(scratch / "stub.exe", fake_stub());
    write_text(scratch / "manifest.toml",
               "[product]\nname = \"P\"\n"
               "[flags]\n"
               "uninstall_first = true\nno_file_list = true\nuninstallable = true\nask_per_font = true\n"
               "always_log = true\nask_directory = true\nautomatic = true\nautomatic_uninstall = true\n"
               "remove_directory = true\nchecksums = true\n"
               "[texts]\nwelcome = \"Hi <product>\"\nlicense_file = \"texts/license.txt\"\nreadme = \"\"\"\nR1\nR2\"\"\"\n"
               "[scripts]\npre_install_file = \"pre.bat\"\npost_install = \"b\"\nexit = \"c\"\n"
               "pre_uninstall = \"d\"\npost_uninstall = \"e\"\n"
               "[data]\ncompressed = false\n");
    ASSERT_EQ(run_build(scratch / "manifest.toml", scratch / "setup.exe", scratch / "stub.exe").status, 0);
    Inspection inspection = inspect_archive(scratch / "setup.exe");
    ASSERT_TRUE(inspection.ok());
    EXPECT_EQ(inspection.header.flags, 0xFD7u); // every flag but compressed
    EXPECT_STREQ(inspection.header.welcome_text.c_str(), "Hi <product>");
    EXPECT_STREQ(inspection.header.license_text.c_str(), "You may.\r\n");
    EXPECT_STREQ(inspection.header.readme_text.c_str(), "R1\nR2");
    EXPECT_STREQ(inspection.header.pre_install_batch.c_str(), "@echo pre\r\n");
    EXPECT_STREQ(inspection.header.post_install_batch.c_str(), "b");
    EXPECT_STREQ(inspection.header.exit_batch.c_str(), "c");
    EXPECT_STREQ(inspection.header.pre_uninstall_batch.c_str(), "d");
    EXPECT_STREQ(inspection.header.post_uninstall_batch.c_str(), "e");
}

} // namespace
