// What keeps the builder the same on every system: its own pattern matcher
// (fnmatch's answers, byte by byte), the system calls kept in the files of
// their system, and the build's inputs as make and Ninja read them.
#include "tests/native/builder_support.h"
#include "tools/depfile.h"
#include "tools/name_pattern.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fnmatch.h>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Three tests compare text that the builder reads or writes with an exact answer: pattern matching
// against the host's fnmatch, source files against a list of system words, and depfiles against
// their full expected text. A fourth compares whole installers built with different compression
// levels. The build tests share one path: sources, a stub and a manifest are written into a
// ScratchFolder, command_build or run_build runs on them, and the output is read back. read_text
// serves the checks that need a file as a string, and keeps its bytes as they are, line ends
// included.
std::string read_text(const std::string& path)
{
    Bytes bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(NamePattern, AnswersAsFnmatchDoesWithALeadingDotOnlyByADot)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*", "a.txt", true},           {"*", ".hidden", false},       {".*", ".hidden", true},
        {"\\.*", ".hidden", true},      {"?hidden", ".hidden", false}, {"[.]hidden", ".hidden", false},
        {"*.dll", "a.dll", true},       {"*.dll", "a.DLL", false},     {"*.dll", "a.dll.txt", false},
        {"a?c", "abc", true},           {"a?c", "ac", false},          {"[abc]x", "bx", true},
        {"[!abc]x", "bx", false},       {"[^abc]x", "dx", true},       {"[a-c]", "b", true},
        {"[a-c]", "d", false},          {"[]a]", "]", true},           {"[!]]", "]", false},
        {"[[:digit:]]*", "7z", true},   {"[[:digit:]]*", "z7", false}, {"[[:upper:][:digit:]]", "Q", true},
        {"\\*", "*", true},             {"\\*", "a", false},           {"a\\", "a\\", false},
        {"[a", "[a", true},             {"*a*a*a*a*a*a*b", std::string(200, 'a').c_str(), false},
        {"**", "x", true},              {"", "", true},                {"", "x", false},
        // UTF-8 is matched byte by byte: "?" is one byte of the two of "é".
        {"caf?", "café", false},        {"caf??", "café", true},       {"*é", "café", true},
    };
    // Each row is checked twice, against the table and against the host's fnmatch, so a wrong
    // expectation in the table shows up as well as a wrong matcher. FNM_PERIOD is what makes
    // fnmatch refuse a leading dot to "*", "?" and sets.
    for (const Case& c : cases) {
        EXPECT_EQ(name_matches(c.pattern, c.name), c.matches) << c.pattern << " against " << c.name;
        EXPECT_EQ(fnmatch(c.pattern, c.name, FNM_PERIOD) == 0, c.matches) << c.pattern << " against " << c.name;
    }

    // Many more, made of wildcards and well-formed sets.
    const std::vector<std::string> tokens = {"a", "b", ".", "*", "?", "[ab]", "[!a]", "[^.]", "[a-b]", "\\*", "\\a",
                                             "[[:alpha:]]"};
    // The seed is fixed and the standard defines this generator's output exactly, so a failing
    // pair comes back on the next run.
    std::mt19937 random(3);
    for (int i = 0; i < 50000; ++i) {
        std::string pattern, name;
        // The count is 0 to 5, so empty patterns and empty names are among the pairs.
        for (int k = static_cast<int>(random() % 6); k > 0; --k)
            pattern += tokens[random() % tokens.size()];
        // The index is 0 to 3 and never reaches the terminating zero. A literal "*" in names gives
        // the escaped token "\\*" something to match.
        for (int k = static_cast<int>(random() % 6); k > 0; --k)
            name += "ab.*"[random() % 4];
        // ASSERT rather than EXPECT: the first disagreement ends the test instead of printing up
        // to 50000 of them.
        ASSERT_EQ(name_matches(pattern, name), fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0)
            << pattern << " against " << name;
    }
}

// The builder's files outside tools/*_posix.cpp and tools/*_windows.cpp use
// only the C++ library, so that the builder builds for any system.
TEST(BuilderPortability, SystemCallsStayInTheFilesOfTheirSystem)
{
    // These are found as plain text, so a mention in a comment counts too. "<sys/" and "<mach-o/"
    // are prefixes and cover each header below those folders.
    const std::vector<std::string> system_only = {
        "<unistd.h>", "<fcntl.h>", "<dirent.h>", "<fnmatch.h>", "<glob.h>", "<sys/", "<windows.h>", "<io.h>",
        "<mach-o/", "/proc/self/exe", "utimensat", "futimens", "readlink", "isatty"};
    size_t files = 0;
    std::vector<std::string> faults;
    // The iterator does not go down into subfolders; just the files directly in tools are looked
    // at.
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(QV_SOURCE_DIR) / "tools")) {
        const std::string name = entry.path().filename().string();
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h")
            continue;
        // Counted before the system files are skipped, so the minimum checked below includes them.
        ++files;
        // The size tests come first because size() - 6 would wrap around for a shorter stem.
        // "_posix" has 6 characters and "_windows" 8.
        if (stem.size() > 6 && (stem.compare(stem.size() - 6, 6, "_posix") == 0 ||
                                (stem.size() > 8 && stem.compare(stem.size() - 8, 8, "_windows") == 0)))
            continue;
        std::string text = read_text(entry.path().string());
        for (const std::string& word : system_only) {
            if (text.find(word) != std::string::npos)
                faults.push_back("tools/" + name + " uses " + word);
        }
    }
    // Without this a wrong source folder or an emptied one would pass, since no file read means no
    // fault found.
    EXPECT_GE(files, 40u) << "the builder's sources were not found";
    std::string listed;
    for (const std::string& fault : faults)
        listed += fault + "\n";
    EXPECT_TRUE(faults.empty()) << listed;
}

TEST(Depfile, ListsEveryInputOnceAbsoluteAndEscaped)
{
    // Four inputs give three lines: the repeated a.toml is dropped and "x/.." is folded away. A
    // space and "#" get a backslash, while "$" is doubled, as make reads them.
    std::string text = depfile_text("/out/my setup.exe", {"/in/a.toml", "/in/x/../b#1.txt", "/in/a.toml", "/in/$c"});
    EXPECT_EQ(text, "/out/my\\ setup.exe: \\\n  /in/a.toml \\\n  /in/b\\#1.txt \\\n  /in/$$c\n");
    // Relative names, the target's as well as the input's, are completed from the current
    // directory.
    std::string relative = depfile_text("setup.exe", {"m.toml"});
    std::string here = fs::current_path().generic_string();
    EXPECT_EQ(relative, here + "/setup.exe: \\\n  " + here + "/m.toml\n");
}

TEST(Depfile, ABuildNamesWhatItReadAndAFailedBuildWritesNone)
{
    ScratchFolder folder;
    write_text(folder / "dist/a.txt", "a");
    write_text(folder / "dist/sub/b.txt", "b");
    write_text(folder / "single.txt", "s");
    write_text(folder / "readme.txt", "Read me.\n");
    write_bytes(folder / "stub.exe", fake_stub());
    write_text(folder / "manifest.toml", "[product]\nname = \"P\"\n[texts]\nreadme_file = \"readme.txt\"\n"
                                         "[[file]]\nsource = \"dist/**\"\n[[file]]\nsource = \"single.txt\"\n");
    BuildArguments arguments;
    arguments.manifest = folder / "manifest.toml";
    arguments.output = folder / "out/setup.exe";
    arguments.stub = folder / "stub.exe";
    arguments.depfile = folder / "out/setup.exe.d";
    std::ostringstream out, err;
    ASSERT_EQ(command_build(arguments, out, err), 0) << err.str();
    const std::string p = folder.path();
    EXPECT_EQ(read_text(arguments.depfile), p + "/out/setup.exe: \\\n  " + p + "/manifest.toml \\\n  " + p +
                                                "/readme.txt \\\n  " + p + "/stub.exe \\\n  " + p + "/dist \\\n  " +
                                                p + "/dist/sub \\\n  " + p + "/dist/a.txt \\\n  " + p +
                                                "/dist/sub/b.txt \\\n  " + p + "/single.txt\n");

    // The first build's depfile has to go, or the last check would find it and fail whatever the
    // second build did.
    std::remove(arguments.depfile.c_str());
    write_text(folder / "manifest.toml", "[product]\nname = \"P\"\n[[file]]\nsource = \"missing.txt\"\n");
    EXPECT_EQ(command_build(arguments, out, err), 1);
    EXPECT_FALSE(file_exists(arguments.depfile));
}

// --level takes the place of the manifest's level: the same bytes as the manifest's own.
TEST(BuilderLevel, TheOptionReplacesTheManifestsLevel)
{
    ScratchFolder folder;
    std::string content;
    // i * 7 % 1000 runs 0, 7, 14 and so on, and starts again after 1000 lines, so the text has
    // repetition for the levels to handle differently.
    for (int i = 0; i < 3000; ++i)
        content += "line " + std::to_string(i * 7 % 1000) + " of a text that repeats itself\n";
    write_text(folder / "data.txt", content);
    write_bytes(folder / "stub.exe", fake_stub());
    // No file date and a fixed product date keep the clock and the sources' times out of the bytes
    // compared at the end.
    const std::string files = "[[file]]\nsource = \"data.txt\"\ndate = \"none\"\n";
    const std::string product = "[product]\nname = \"P\"\ndate = \"2024-01-01 00:00:00\"\n";
    write_text(folder / "level1.toml", product + "[data]\nlevel = 1\n" + files);
    write_text(folder / "level6.toml", product + "[data]\nlevel = 6\n" + files);

    ASSERT_EQ(run_build(folder / "level1.toml", folder / "one.exe", folder / "stub.exe").status, 0);
    ASSERT_EQ(run_build(folder / "level6.toml", folder / "six.exe", folder / "stub.exe").status, 0);
    BuildArguments arguments;
    arguments.manifest = folder / "level1.toml";
    arguments.output = folder / "one-as-six.exe";
    arguments.stub = folder / "stub.exe";
    // The manifest used here says level 1, so a result equal to six.exe can come only from this
    // option.
    arguments.level = 6;
    std::ostringstream out, err;
    ASSERT_EQ(command_build(arguments, out, err), 0) << err.str();

    // The two levels must differ in size first; if they gave the same output, the equality below
    // would prove nothing about the option.
    EXPECT_LT(read_bytes(folder / "six.exe").size(), read_bytes(folder / "one.exe").size());
    EXPECT_EQ(read_bytes(folder / "one-as-six.exe"), read_bytes(folder / "six.exe"));
}

} // namespace
