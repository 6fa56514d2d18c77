// Manifest problems: every message names the manifest file, the line and the key,
// and nothing is written.
#include "tests/native/builder_support.h"
#include "tools/archive_inspect.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the table below. The test writes text as manifest.toml, runs the build, and looks in
// its error output for two separate pieces: the place, made from line and key, and the message.
// Both are searched for as parts, so a row need not spell out the whole line that the builder
// prints.
struct BadManifest {
    const char* what;
    const char* text;
    int line;
    // The dotted path of the key, with [[file]] tables numbered from 1, as in file[2].source. It
    // is empty for the syntax error, where the place ends after the line number.
    const char* key;
    // A part of the message. An empty one is found in any output, so the syntax error row checks
    // only the place and the status.
    const char* message;
};

// The rows rely on the files that the test creates: a.txt, sub/b.txt and sub/c.txt exist, while
// gone.txt and the folder nothing do not. Backslashes are escaped twice, once for C++ and once for
// TOML: docs\\\\b.txt here is docs\\b.txt in the manifest and docs\b.txt as a name. When a row
// gains or loses a newline, its line number must follow.
const BadManifest bad_manifests[] = {
    {"no product table", "[flags]\nautomatic = true\n", 1, "product", "missing table [product]"},
    {"no product name", "[product]\npublisher = \"P\"\n", 1, "product.name", "missing key"},
    {"empty product name", "[product]\nname = \"\"\n", 2, "product.name", "empty"},
    {"a flag that is not a boolean", "[product]\nname = \"P\"\n\n[flags]\nautomatic = \"yes\"\n", 5,
     "flags.automatic", "expected true or false, found a string"},
    {"a text that is not a string", "[product]\nname = \"P\"\nversion = 2.5\n", 3, "product.version",
     "expected a string, found a number"},
    {"a misspelt flag", "[product]\nname = \"P\"\n[flags]\nuninstalable = true\n", 4, "flags.uninstalable",
     "unknown key (did you mean \"uninstallable\"?)"},
    {"a misspelt required key", "[product]\nnmae = \"P\"\n", 2, "product.nmae", "unknown key (did you mean \"name\"?)"},
    {"a misspelt text file key", "[product]\nname = \"P\"\n[texts]\nlicence_file = \"l.txt\"\n", 4,
     "texts.licence_file", "unknown key (did you mean \"license_file\"?)"},
    {"a misspelt table", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\n", 3, "files",
     "unknown key (did you mean \"file\"?)"},
    {"a misspelt file key", "[product]\nname = \"P\"\n[[file]]\nsource = \"a.txt\"\ndestinaton = \"b.txt\"\n", 5,
     "file[1].destinaton", "unknown key (did you mean \"destination\"?)"},
    {"a key far from every other", "[product]\nname = \"P\"\n[data]\nspeed = 3\n", 4, "data.speed",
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
    {"a file where a later one needs a folder",
     "[product]\nname = \"P\"\n[[file]]\nsource = \"a.txt\"\ndestination = \"docs\"\n[[file]]\nsource = \"sub/b.txt\"\n"
     "destination = \"Docs/b.txt\"\n",
     6, "file[2].destination", "\"Docs\\b.txt\" needs the folder \"Docs\", where the entry at"},
    {"a folder where a later one installs a file",
     "[product]\nname = \"P\"\n[[file]]\nsource = \"sub/b.txt\"\ndestination = \"docs\\\\b.txt\"\n[[file]]\n"
     "source = \"a.txt\"\ndestination = \"DOCS\"\n",
     6, "file[2].destination", "\"DOCS\" is a folder of the entry at"},
    // Names compare as the setup program resolves them, beyond ASCII letter case.
    {"two destinations that differ only in the case of an accented letter",
     "[product]\nname = \"P\"\n[[file]]\nsource = \"a.txt\"\ndestination = \"\u00c9t\u00e9.txt\"\n[[file]]\n"
     "source = \"sub/b.txt\"\ndestination = \"\u00e9T\u00c9.TXT\"\n",
     6, "file[2].destination", "already installed by the entry at"},
    {"a Cyrillic file name where a later one needs a folder",
     "[product]\nname = \"P\"\n[[file]]\nsource = \"a.txt\"\ndestination = \"\u0436\"\n[[file]]\n"
     "source = \"sub/b.txt\"\ndestination = \"\u0416/b.txt\"\n",
     6, "file[2].destination", "needs the folder \"\u0416\", where the entry at"},
    {"a folder spelt with a trailing dot where an earlier entry installs a file",
     "[product]\nname = \"P\"\n[[file]]\nsource = \"a.txt\"\ndestination = \"docs\"\n[[file]]\n"
     "source = \"sub/b.txt\"\ndestination = \"docs.\\\\b.txt\"\n",
     6, "file[2].destination", "needs the folder \"docs.\", where the entry at"},
    {"one label for many files", "[product]\nname = \"P\"\n[[file]]\nsource = \"sub/*.txt\"\nlabel = \"L\"\n", 3,
     "file[1].label", "one label for a glob that matches 2 files"},
    {"file not as tables", "file = 3\n[product]\nname = \"P\"\n", 1, "file", "expected [[file]] tables"},
};

// Each row gets a folder of its own, so no installer or manifest of an earlier row can influence
// the checks of a later one.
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
        // For the misspelt flag this gives the manifest's path followed by ":4:
        // flags.uninstalable". The slash binds tighter than the plus, so the path is joined before
        // the text is appended.
        std::string where = scratch / "manifest.toml" + ":" + std::to_string(bad.line) + ": " + bad.key;
        EXPECT_NE(build.err.find(where), std::string::npos) << build.err;
        EXPECT_NE(build.err.find(bad.message), std::string::npos) << build.err;
        // A refused manifest must leave no installer behind, not even a partial one.
        EXPECT_FALSE(file_exists(scratch / "setup.exe"));
    }
}

// A name of 40 parts of 250 characters: every part is allowed, the whole is over 8191 bytes.
std::string name_over_the_limit()
{
    std::string name;
    // 40 parts of 250 bytes and 39 separators make a name of 10039 bytes. The four backslashes in
    // the source are two in the manifest and one in the name. The letters run from a to z and
    // start again at part 26. Each part stays below the 255 characters that a row of the next test
    // accepts, so only the total length can be refused.
    for (int part = 0; part < 40; ++part)
        name += (part ? "\\\\" : "") + std::string(250, static_cast<char>('a' + part % 26));
    return name;
}

// What the setup program's reader refuses as a destination or a shortcut label
// (archive/name_rules.h) the manifest refuses, naming the key and the rule.
TEST(BuilderManifest, UnsafeDestinationsAndLabelsAreRefused)
{
    // These are fragments of the builder's messages. The rows share them, so a change in the
    // builder's wording is followed in one place.
    const char* leaves = "would leave its destination folder";
    const char* device = "names a device";
    const char* too_long = "is too long";
    // Used for destinations only: a shortcut called Uninstall.EXE does not take the place of a
    // file in the installation folder.
    const char* reserved = "one of the setup program's own files";
    const char* character = "holds a character no Windows name may hold";
    // One name with two expected outcomes, because a destination and a shortcut label share most
    // rules but not the reserved names.
    struct Case {
        std::string name; // as written in a TOML string
        const char* destination_reason; // null: accepted
        const char* label_reason;
    };
    // The names come in groups: leaving the folder, devices, reserved names, lengths, characters.
    // Several are near misses of a plain comparison: a\..\..\evil.txt goes down one folder and up
    // two, "CON .txt" has a space before its extension, and INSTALL.LOG. ends in a dot. The
    // accepted rows mark the borders, such as 255 characters against 300, and bin\Uninstall.EXE
    // against the same name at the top.
    const Case cases[] = {
        {"..\\\\evil.txt", leaves, leaves},
        {"../evil.txt", leaves, leaves},
        {"a\\\\..\\\\..\\\\evil.txt", leaves, leaves},
        {"C:\\\\evil.txt", leaves, leaves},
        {"C:evil.txt", leaves, leaves},
        {"\\\\evil.txt", leaves, leaves},
        {"/etc/evil", leaves, leaves},
        {"a:b", leaves, leaves},
        {"Docs\\\\...", leaves, leaves},
        {"NUL", device, device},
        {"com1.txt", device, device},
        {"bin\\\\Lpt9.dll", device, device},
        {"CON .txt", device, device},
        {"Uninstall.EXE", reserved, nullptr}, // a shortcut may carry the name
        {"uninstall.exe", reserved, nullptr},
        {"INSTALL.LOG.", reserved, nullptr},
        {"Uninstall.DAT", reserved, nullptr},
        {"bin\\\\Uninstall.EXE", nullptr, nullptr}, // not in the installation folder itself
        {std::string(300, 'p'), too_long, too_long},
        {std::string(255, 'p'), nullptr, nullptr},
        {name_over_the_limit(), too_long, too_long},
        {"what?.txt", character, character},
        {"Docs\\\\a<b>.txt", character, character},
        {"pipe|line", character, character},
        {"tab\\there", character, character}, // a TOML escape: a tab in the name
    };
    for (const Case& c : cases) {
        for (const char* key : {"destination", "label"}) {
            // Compared as a string, since comparing two char pointers would compare addresses and
            // not the words.
            const char* reason = std::string(key) == "destination" ? c.destination_reason : c.label_reason;
            // Only the first 40 characters are traced, because one of the names is over 10000
            // characters long.
            SCOPED_TRACE(std::string(key) + " " + c.name.substr(0, 40));
            ScratchFolder scratch;
            write_text(scratch / "a.txt", "a");
            write_bytes(scratch / "stub.exe", fake_stub());
            write_text(scratch / "manifest.toml", std::string("[product]\nname = \"P\"\n[[file]]\nsource = \"a.txt\"\n"
                                                              "desktop = true\n") +
                                                      key + " = \"" + c.name + "\"\n");
            CommandResult build = run_build(scratch / "manifest.toml", scratch / "setup.exe", scratch / "stub.exe");
            // An accepted name must also pass verify, which shows that the reader takes what the
            // builder let through.
            if (!reason) {
                EXPECT_EQ(build.status, 0) << build.err;
                EXPECT_EQ(run_verify(scratch / "setup.exe").status, 0);
                continue;
            }
            EXPECT_EQ(build.status, 1);
            // The key appears twice in the message, in the path and after "unsafe", so for a label
            // this looks for ":6: file[1].label: unsafe label".
            EXPECT_NE(build.err.find(":6: file[1]." + std::string(key) + ": unsafe " + key), std::string::npos)
                << build.err;
            EXPECT_NE(build.err.find(reason), std::string::npos) << build.err;
            // The longest name alone has 10039 bytes, so this bound fails if the message repeats
            // the name in full.
            EXPECT_LT(build.err.size(), 500u) << "a long name is shown by its start";
            EXPECT_FALSE(file_exists(scratch / "setup.exe"));
        }
    }
}

// Names made from the sources' own names, alone or through a glob, follow the
// same rules; the message gives the [[file]] line and the key the name came from.
TEST(BuilderManifest, NamesMadeFromSourceFilesAreChecked)
{
    // A name that nobody typed as such: it comes from the file on disk, so the message has to
    // blame the key that led to that file.
    struct Case {
        const char* what;
        const char* file;     // created below src/
        const char* item;     // the [[file]] table's keys
        // This is source when the file's own name is used as it is, and destination when a glob's
        // files are put below a folder that the manifest names.
        const char* key;
        const char* message;
    };
    // In the last row the name "...lnk" loses its ending .lnk, and the label left over is "..",
    // the parent folder. The file's destination is not what is refused there, only the shortcut's
    // name.
    const Case cases[] = {
        {"a device as source", "nul", "source = \"src/nul\"\n", "source", "unsafe destination \"nul\" names a device"},
        {"a device by glob", "com2.log", "source = \"src/*\"\n", "source",
         "unsafe destination \"com2.log\" names a device"},
        {"a device below a glob's folder", "aux.txt", "source = \"src/*.txt\"\ndestination = \"Docs\"\n", "destination",
         "unsafe destination \"Docs\\aux.txt\" names a device"},
        {"the uninstaller by glob", "UNINSTALL.exe", "source = \"src/*.exe\"\n", "source",
         "unsafe destination \"UNINSTALL.exe\" is one of the setup program's own files"},
        {"a shortcut name of two dots", "...lnk", "source = \"src/...lnk\"\nstart_menu = true\n", "source",
         "unsafe label taken from the file name \"..\" would leave its destination folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        write_text(scratch / (std::string("src/") + c.file), "x");
        write_bytes(scratch / "stub.exe", fake_stub());
        write_text(scratch / "manifest.toml", std::string("[product]\nname = \"P\"\n\n[[file]]\n") + c.item);
        CommandResult build = run_build(scratch / "manifest.toml", scratch / "setup.exe", scratch / "stub.exe");
        EXPECT_EQ(build.status, 1);
        EXPECT_NE(build.err.find(":4: file[1]." + std::string(c.key) + ": " + c.message), std::string::npos)
            << build.err;
        EXPECT_FALSE(file_exists(scratch / "setup.exe"));
    }
    // A glob's destination folder is checked where it is written.
    ScratchFolder scratch;
    // The file has a harmless name, so only the folder prn\docs can be the reason for the refusal.
    write_text(scratch / "src/a.txt", "x");
    write_bytes(scratch / "stub.exe", fake_stub());
    write_text(scratch / "manifest.toml",
               "[product]\nname = \"P\"\n[[file]]\nsource = \"src/*.txt\"\ndestination = \"prn\\\\docs\"\n");
    CommandResult build = run_build(scratch / "manifest.toml", scratch / "setup.exe", scratch / "stub.exe");
    EXPECT_NE(build.err.find(":5: file[1].destination: unsafe destination \"prn\\docs\" names a device"),
              std::string::npos)
        << build.err;
}

// A font's label is the font's display name, not a path: only its length is bounded.
TEST(BuilderManifest, AFontLabelMayHoldQuotesAndColons)
{
    ScratchFolder scratch;
    write_text(scratch / "a.ttf", "font");
    write_bytes(scratch / "stub.exe", fake_stub());
    // As a shortcut's label this would be refused: the test above rejects "a:b" because of its
    // colon. The type "font" makes the difference.
    const std::string label = "Quoted \"Sans\": Bold";
    // Single quotes make a TOML literal string, in which the double quotes need no escape.
    write_text(scratch / "manifest.toml", "[product]\nname = \"P\"\n[[file]]\nsource = \"a.ttf\"\ntype = \"font\"\n"
                                          "label = 'Quoted \"Sans\": Bold'\n");
    CommandResult build = run_build(scratch / "manifest.toml", scratch / "setup.exe", scratch / "stub.exe");
    ASSERT_EQ(build.status, 0) << build.err;
    CommandResult list = run_list(scratch / "setup.exe");
    EXPECT_EQ(list.status, 0) << list.err;
    // The list shows the label in brackets after the file name, so the quotes and the colon are
    // seen to come back unchanged from the finished archive.
    EXPECT_NE(list.out.find("a.ttf [" + label + "]"), std::string::npos) << list.out;
}

// A header name or text longer than the setup program takes would make it refuse
// the whole archive, so the builder refuses it first, naming the field or file.
TEST(BuilderManifest, HeaderNamesAndTextsAreBoundedByWhatTheSetupProgramTakes)
{
    // The manifest is generated from these fields, as the values are far too long to be written
    // out.
    struct Case {
        std::string table;
        const char* key;
        bool from_file;    // the key names a file of that size
        size_t size;
        const char* message; // null: accepted
    };
    // Two limits are tested from both sides: 8191 bytes pass and 8192 fail for the product's
    // names, 262144 pass and 262145 fail for texts and scripts. Where the value comes from a file,
    // the message names that file; the expected part starts at "/text.txt" because the folder in
    // front of it differs from run to run.
    const Case cases[] = {
        {"product", "publisher", false, 8192, "the publisher is 8192 bytes long; the setup program takes at most 8191"},
        {"product", "version", false, 8192, "the version is 8192 bytes long"},
        {"product", "registry_key", false, 8191, nullptr},
        {"texts", "readme_file", true, 1200000,
         "/text.txt is 1200000 bytes long; the setup program takes at most 262144"},
        {"texts", "welcome", false, 262145,
         "the text is 262145 bytes long; the setup program takes at most 262144"},
        {"texts", "license_file", true, 262144, nullptr},
        {"scripts", "post_uninstall_file", true, 262145, "/text.txt is 262145 bytes long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.size));
        ScratchFolder scratch;
        write_bytes(scratch / "stub.exe", fake_stub());
        std::string value(c.size, 'x');
        // The value changes its role here: the long content goes into the file, and the manifest
        // then carries only the file's name.
        if (c.from_file) {
            write_text(scratch / "text.txt", value);
            value = "text.txt";
        }
        bool in_product = c.table == "product";
        write_text(scratch / "manifest.toml", "[product]\nname = \"P\"\n" + (in_product ? "" : "[" + c.table + "]\n") +
                                                  c.key + " = \"" + value + "\"\n");
        CommandResult build = run_build(scratch / "manifest.toml", scratch / "setup.exe", scratch / "stub.exe");
        // A value exactly at the limit must build and also read back, so the builder's bound is
        // not looser than the reader's.
        if (!c.message) {
            EXPECT_EQ(build.status, 0) << build.err;
            EXPECT_EQ(run_verify(scratch / "setup.exe").status, 0);
            continue;
        }
        EXPECT_EQ(build.status, 1);
        std::string where = std::string(in_product ? ":3: " : ":4: ") + c.table + "." + c.key + ": ";
        // The output is cut to 300 characters in case it holds the long value, which would bury
        // the failure.
        EXPECT_NE(build.err.find(where), std::string::npos) << build.err.substr(0, 300);
        EXPECT_NE(build.err.find(c.message), std::string::npos) << build.err.substr(0, 300);
        EXPECT_FALSE(file_exists(scratch / "setup.exe"));
    }
}

// The Start menu folder is a product key and belongs to no file entry, so it needs a test apart
// from destinations and labels.
TEST(BuilderManifest, AnUnsafeStartMenuFolderIsRefused)
{
    // One folder for each way to be refused: the parent folder, a drive, the root, and a device
    // that is only the second part of the path.
    for (const char* folder : {"..\\\\Startup", "C:\\\\Evil", "\\\\Evil", "Tools\\\\CON"}) {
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

// Builds one manifest that mixes inline values with files, then reads the header back from the
// installer, so both the reading of the manifest and the writing of the archive are covered.
TEST(BuilderManifest, TextsAndScriptsComeInlineOrFromFilesAndFlagsByName)
{
    ScratchFolder scratch;
    // The license lies in a subfolder and the script beside the manifest, so a relative name with
    // a folder and one without are both resolved.
    write_text(scratch / "texts/license.txt", "You may.\r\n");
    write_text(scratch / "pre.bat", "@echo pre\r\n");
    write_bytes(scratch / "stub.exe", fake_stub());
    // Ten flags are true and compressed is false. The readme uses a multi-line TOML string, whose
    // first newline, right after the opening quotes, would be dropped; here the text starts at
    // once and keeps the newline between R1 and R2.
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
    // 0xFD7 has ten bits set, one for each flag turned on above; 0x008 and 0x020 are clear. The
    // whole word is compared, so a flag stored under a wrong bit or an extra one fails the test.
    EXPECT_EQ(inspection.header.flags, 0xFD7u); // every flag but compressed
    // The word in angle brackets is stored as written; the builder does not replace it with the
    // product's name.
    EXPECT_STREQ(inspection.header.welcome_text.c_str(), "Hi <product>");
    // The file's CR LF line ending must survive, neither shortened to LF nor doubled.
    EXPECT_STREQ(inspection.header.license_text.c_str(), "You may.\r\n");
    EXPECT_STREQ(inspection.header.readme_text.c_str(), "R1\nR2");
    EXPECT_STREQ(inspection.header.pre_install_batch.c_str(), "@echo pre\r\n");
    // Each remaining script holds a different letter, so two scripts stored in each other's field
    // are noticed.
    EXPECT_STREQ(inspection.header.post_install_batch.c_str(), "b");
    EXPECT_STREQ(inspection.header.exit_batch.c_str(), "c");
    EXPECT_STREQ(inspection.header.pre_uninstall_batch.c_str(), "d");
    EXPECT_STREQ(inspection.header.post_uninstall_batch.c_str(), "e");
}

TEST(BuilderManifest, TextFilesAreUtf8AndLoseTheirByteOrderMark)
{
    ScratchFolder scratch;
    write_bytes(scratch / "stub.exe", fake_stub());
    // The first three bytes are the UTF-8 byte order mark. The literal is split before the "e"
    // because it is a hexadecimal digit and would otherwise be read as part of the \x9F escape.
    write_text(scratch / "bom.txt", "\xEF\xBB\xBFLizenz f\xC3\xBCr Gr\xC3\xBC\xC3\x9F" "e \xD0\x96\xD1\x83\xD0\xBA \xE6\x97\xA5\r\n");
    // The length 6 is given because the text holds zero bytes: without it the string would end
    // after the "L". The first two bytes are the byte order mark of little-endian UTF-16.
    write_text(scratch / "utf16.txt", std::string("\xFF\xFEL\0i\0", 6));
    // The single byte FC is a ü in code page 1252 but cannot occur in valid UTF-8, so the file is
    // refused and not guessed at.
    write_text(scratch / "cp1252.txt", "Lizenz f\xFCr alle\r\n");
    write_text(scratch / "manifest.toml", "[product]\nname = \"P\"\n[texts]\nlicense_file = \"bom.txt\"\n");
    ASSERT_EQ(run_build(scratch / "manifest.toml", scratch / "setup.exe", scratch / "stub.exe").status, 0);
    Inspection inspection = inspect_archive(scratch / "setup.exe");
    ASSERT_TRUE(inspection.ok());
    // The same bytes without the first three: only the mark is removed, while the letters of two,
    // three or more scripts and the line ending stay as they were.
    EXPECT_STREQ(inspection.header.license_text.c_str(),
                 "Lizenz f\xC3\xBCr Gr\xC3\xBC\xC3\x9F" "e \xD0\x96\xD1\x83\xD0\xBA \xE6\x97\xA5\r\n");

    struct Case {
        const char* file;
        const char* message;
    };
    for (const Case& c : {Case{"utf16.txt", "is UTF-16; save it as UTF-8"}, Case{"cp1252.txt", "is not UTF-8"}}) {
        SCOPED_TRACE(c.file);
        write_text(scratch / "manifest.toml",
                   std::string("[product]\nname = \"P\"\n[texts]\nreadme_file = \"") + c.file + "\"\n");
        // The output is bad.exe because setup.exe from the successful build above is still in this
        // folder, and the check that nothing was written needs a name not used before.
        CommandResult build = run_build(scratch / "manifest.toml", scratch / "bad.exe", scratch / "stub.exe");
        EXPECT_EQ(build.status, 1);
        // The manifest's own line is reported, here 4 for the readme_file key, although the
        // problem lies in the text file it names.
        EXPECT_NE(build.err.find(scratch / "manifest.toml" + ":4: texts.readme_file"), std::string::npos) << build.err;
        EXPECT_NE(build.err.find(c.message), std::string::npos) << build.err;
        EXPECT_FALSE(file_exists(scratch / "bad.exe"));
    }
}

} // namespace
