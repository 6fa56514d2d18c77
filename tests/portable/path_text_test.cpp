// Path texts.
#include "system/path_text.h"

#include <gtest/gtest.h>

namespace {

// A backslash is added only where neither side brings one, and where both do, one is dropped. A
// bare drive gets none: "c:" and "b" give "c:b", which still means the current directory of that
// drive. If either part is empty or null, the other comes back as it is, its own backslash
// included.
TEST(JoinPath, OneBackslashBetweenDirectoryAndName)
{
    struct Case {
        const char* dir;
        const char* name;
        const char* joined;
    };
    const Case cases[] = {
        {"c:\\a\\", "\\b", "c:\\a\\b"},
        {"c:\\a", "b", "c:\\a\\b"},
        {"c:\\a\\", "b", "c:\\a\\b"},
        {"c:\\a", "\\b", "c:\\a\\b"},
        {"c:\\a\\\\", "\\b", "c:\\a\\\\b"}, // only one trailing backslash goes
        {"c:", "b", "c:b"},
        {"c:", "\\b", "c:\\b"},
        {"", "b", "b"},
        {nullptr, "b", "b"},
        {"", "\\b", "\\b"},
        {"c:\\a", "", "c:\\a"},
        {"c:\\a", nullptr, "c:\\a"},
        {"c:\\a\\", "", "c:\\a\\"},
        {"c:\\a", "b\\c.txt", "c:\\a\\b\\c.txt"},
        {"Software\\Maker", "Product", "Software\\Maker\\Product"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dir ? c.dir : "(null)") + " + " + (c.name ? c.name : "(null)"));
        EXPECT_STREQ(join_path(c.dir, c.name).c_str(), c.joined);
    }
}

// The parent part, taken both as a copy and in place.
TEST(ParentDirectory, DriveRootsKeepTheirBackslash)
{
    // The two functions part ways when there is no parent: for "a" the copy is empty, while the
    // path edited in place stays "a" and the result is false. A drive root reports true although
    // it does not change, so a loop that climbs until false would never end at "c:\".
    struct Case {
        const char* path;
        const char* parent;
        bool removed; // remove_last_component's result; false leaves the path as it was
    };
    const Case cases[] = {
        {"c:\\a\\b", "c:\\a", true},
        {"c:\\a", "c:\\", true},
        {"c:\\", "c:\\", true},
        {"c:\\a\\b\\", "c:\\a\\b", true},
        {"c:a", "c:", true},
        {"c:", "c:", true},
        {"a\\b", "a", true},
        {"a\\b\\c", "a\\b", true},
        {"a", "", false},
        {"", "", false},
        {"\\a", "", false},
        {"\\", "", false},
        {"\\\\server\\share\\dir", "\\\\server\\share", true},
        {"Company\\Product", "Company", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(parent_directory(c.path).c_str(), c.parent);

        // Each case edits its own String, because remove_last_component works in place and c.path
        // is still needed for the comparison.
        String path(c.path);
        EXPECT_EQ(remove_last_component(path), c.removed);
        EXPECT_STREQ(path.c_str(), c.removed ? c.parent : c.path);
    }
    EXPECT_STREQ(parent_directory(nullptr).c_str(), "");
}

// Directory and name put together give the input again in each case, which is why the backslash or
// drive colon stays with the directory. Only a colon in second position counts as a drive, so
// "ab:c" is all name.
TEST(SplitPath, DirectoryPartKeepsItsBackslash)
{
    struct Case {
        const char* path;
        bool split;
        const char* dir;
        const char* name;
    };
    const Case cases[] = {
        {"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\Desktop", true,
         "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\", "Desktop"},
        {"c:\\a\\b.txt", true, "c:\\a\\", "b.txt"},
        {"c:\\a\\", true, "c:\\a\\", ""},
        {"\\b", true, "\\", "b"},
        {"c:b.txt", true, "c:", "b.txt"},
        {"c:", true, "c:", ""},
        {"b.txt", true, "", "b.txt"},
        {"ab:c", true, "", "ab:c"}, // a colon elsewhere is no drive
        {"", false, "", ""},
        {nullptr, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        // Filled beforehand to show that both outputs are overwritten, even when split_path
        // returns false for an empty or null path.
        String dir("old dir");
        String name("old name");
        EXPECT_EQ(split_path(c.path, dir, name), c.split);
        EXPECT_STREQ(dir.c_str(), c.dir);
        EXPECT_STREQ(name.c_str(), c.name);
    }
}

// The input pointer belongs to the String that receives the directory. Storing the directory
// before the name has been taken out would destroy the text still to be read, and "file.txt" would
// be lost.
TEST(SplitPath, OutputMayBeTheInput)
{
    String path("c:\\dir\\file.txt");
    String name;
    EXPECT_TRUE(split_path(path.c_str(), path, name));
    EXPECT_STREQ(path.c_str(), "c:\\dir\\");
    EXPECT_STREQ(name.c_str(), "file.txt");
}

// Dots in folder names do not count: "c:\dir.x\setup" still gets its extension. A dot at the start
// or end of the last component does count, so ".hidden" and "setup." stay. The extension may come
// with or without its own dot, and an empty last component gets one too.
TEST(AddDefaultExtension, AppendsOnlyWhenTheLastComponentHasNoDot)
{
    struct Case {
        const char* name;
        const char* ext;
        bool changed;
        const char* result;
    };
    const Case cases[] = {
        {"c:\\dir.x\\setup", "EXE", true, "c:\\dir.x\\setup.EXE"},
        {"c:\\dir\\setup.bin", "EXE", false, "c:\\dir\\setup.bin"},
        {"setup", "EXE", true, "setup.EXE"},
        {"setup", ".EXE", true, "setup.EXE"},
        {"setup.", "EXE", false, "setup."},
        {"c:\\dir\\.hidden", "EXE", false, "c:\\dir\\.hidden"},
        {"", "EXE", true, ".EXE"},
        {"c:\\dir\\", "EXE", true, "c:\\dir\\.EXE"},
    };
    for (const Case& c : cases) {
        String name(c.name);
        EXPECT_EQ(add_default_extension(name, c.ext), c.changed) << c.name;
        EXPECT_STREQ(name.c_str(), c.result) << c.name;
    }
}

// A single colon or backslash anywhere in the name is enough to leave it alone, even in "a:b",
// which has no drive or folder. An empty name becomes the directory itself with no backslash
// added, unlike complete_path, which ends in one. Without a directory nothing changes.
TEST(MakeAbsoluteName, OnlyBareNamesGetTheDirectory)
{
    struct Case {
        const char* name;
        const char* dir;
        bool changed;
        const char* result;
    };
    const Case cases[] = {
        {"arial.ttf", "c:\\windows\\fonts", true, "c:\\windows\\fonts\\arial.ttf"},
        {"arial.ttf", "c:\\shared\\", true, "c:\\shared\\arial.ttf"},
        {"", "c:\\shared", true, "c:\\shared"},
        {"a:b", "c:\\shared", false, "a:b"},
        {"x\\y", "c:\\shared", false, "x\\y"},
        {"c:\\other\\f.dll", "c:\\shared", false, "c:\\other\\f.dll"},
        {"f.dll", "", false, "f.dll"},
        {"f.dll", nullptr, false, "f.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String name(c.name);
        EXPECT_EQ(make_absolute_name(name, c.dir), c.changed);
        EXPECT_STREQ(name.c_str(), c.result);
    }
}

// The path keeps what it has and borrows the rest. "d:work" against "c:\Apps" keeps drive d: and
// takes only the folder, giving "d:\Apps\work"; "\work" takes only the drive, giving "c:\work".
// The base must itself have a drive and a root, otherwise the path is left as it was and the
// result is false.
TEST(CompletePath, FillsWhatThePathLacksFromTheBase)
{
    struct Case {
        const char* path;
        const char* base;
        bool changed;
        const char* result;
    };
    const Case cases[] = {
        {"d:work", "c:\\Apps", true, "d:\\Apps\\work"},
        {"d:work", "c:\\Apps\\", true, "d:\\Apps\\work"},
        {"C:Tools", "c:\\Program Files", true, "C:\\Program Files\\Tools"},
        {"d:", "c:\\Apps", true, "d:\\Apps\\"},
        {"\\work", "c:\\Apps", true, "c:\\work"},
        {"work", "c:\\Apps", true, "c:\\Apps\\work"},
        {"Maker\\Product", "c:\\Apps\\", true, "c:\\Apps\\Maker\\Product"},
        {"", "c:\\Apps", true, "c:\\Apps\\"},
        {"work", "c:\\", true, "c:\\work"},
        {"d:\\work", "c:\\Apps", false, "d:\\work"}, // complete already
        {"work", "Apps", false, "work"},             // base not complete
        {"work", "c:Apps", false, "work"},
        {"work", "", false, "work"},
        {"work", nullptr, false, "work"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " against " + (c.base ? c.base : "(null)"));
        String path(c.path);
        EXPECT_EQ(complete_path(path, c.base), c.changed);
        EXPECT_STREQ(path.c_str(), c.result);
    }
}

// The second character must be a colon and the third a backslash; text too short to hold both, or
// null, is not complete. "c:work" fails because it depends on the current directory of the drive.
TEST(IsCompletePath, ColonAndBackslashAfterTheFirstCharacter)
{
    EXPECT_TRUE(is_complete_path("c:\\work"));
    EXPECT_TRUE(is_complete_path("c:\\"));
    EXPECT_TRUE(is_complete_path("1:\\x")); // the first character is not examined
    EXPECT_FALSE(is_complete_path("c:work"));
    EXPECT_FALSE(is_complete_path("c:"));
    EXPECT_FALSE(is_complete_path("\\work"));
    EXPECT_FALSE(is_complete_path("work"));
    EXPECT_FALSE(is_complete_path(""));
    EXPECT_FALSE(is_complete_path(nullptr));
}

// All trailing backslashes are dropped before comparing, so "c:\" equals "C:" here, although
// Windows treats the root and the bare drive differently. Null equals an empty path.
TEST(SamePath, IgnoresLetterCaseAndTrailingBackslashes)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"c:\\Program Files\\", "C:\\PROGRAM FILES", true},
        {"c:\\Work\\", "C:\\WORK", true},
        {"c:\\work\\\\\\", "c:\\work", true},
        {"c:\\", "C:", true},
        {"c:\\work", "c:\\work2", false},
        {"c:\\work", "d:\\work", false},
        {"c:\\a\\b", "c:\\a\\\\b", false}, // only trailing backslashes are ignored
        {"", nullptr, true},
        {"c:\\work", "", false},
    };
    for (const Case& c : cases) {
        // Only b is guarded against null, so a case with a null first path would need the same
        // guard here.
        SCOPED_TRACE(std::string(c.a) + " / " + (c.b ? c.b : "(null)"));
        EXPECT_EQ(same_path(c.a, c.b), c.same);
        // The comparison must not depend on the order of its arguments.
        EXPECT_EQ(same_path(c.b, c.a), c.same);
    }
}

// A matching beginning is not enough: after the directory there must be a backslash and then a
// name. "c:\Apple" starts with the six characters of "c:\App", but an l follows. Trailing
// backslashes on the directory are ignored, and an empty or null directory contains nothing.
TEST(BelowDirectory, OnlyPathsInsideTheDirectoryWithoutRegardToCase)
{
    struct Case {
        const char* path;
        const char* directory;
        bool below;
    };
    const Case cases[] = {
        {"c:\\App\\bin", "c:\\App", true},
        {"C:\\APP\\bin\\sub", "c:\\app\\", true},
        {"c:\\App\\bin", "c:\\App\\\\", true},
        {"c:\\App", "c:\\App", false},  // the directory itself
        {"c:\\App\\", "c:\\App", false}, // no name after the backslash
        {"c:\\Apple", "c:\\App", false}, // a name that only starts alike
        {"c:\\Other\\bin", "c:\\App", false},
        {"c:\\App", "c:\\", true},
        {"c:\\App", "", false},
        {nullptr, "c:\\App", false},
        {"c:\\App\\bin", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path ? c.path : "(null)") + " / " + (c.directory ? c.directory : "(null)"));
        EXPECT_EQ(is_below_directory(c.path, c.directory), c.below);
    }
}

// Starting with the folder is not enough either, because the rest may lead out again: in
// "C:\App\sub\..\..\x" one step down and two up end at "C:\x". A second drive inside the path is
// refused as well.
TEST(LiesInside, BelowTheFolderWithoutLeavingItAgain)
{
    struct Case {
        const char* path;
        bool inside;
    };
    const Case cases[] = {
        {"C:\\App\\a.exe", true},         {"c:\\app\\sub\\b.dll", true},  {"C:\\App", false},
        {"C:\\App\\", false},             {"C:\\Apps\\a.exe", false},      {"C:\\App\\..\\Other\\x", false},
        {"C:\\App\\sub\\..\\..\\x", false}, {"C:\\App\\C:\\x", false},       {"D:\\App\\a.exe", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lies_inside(c.path, "C:\\App"), c.inside) << c.path;
        EXPECT_EQ(lies_inside(c.path, "C:\\App\\"), c.inside) << c.path;
    }
    // An empty folder must not act as a prefix that every path matches.
    EXPECT_FALSE(lies_inside("a.exe", ""));
}

// The letter is returned in upper case, while the root keeps the case it was given: "z:file" gives
// 'Z' and "z:\". '@' and '[' are the ASCII neighbours of 'A' and 'Z', so they catch a letter range
// that is one too wide. Without a drive the results are 0 and an empty text, network paths
// included.
TEST(Drive, LetterAndRootNeedALetterAndAColon)
{
    struct Case {
        const char* path;
        char letter;
        const char* root;
    };
    const Case cases[] = {
        {"c:\\work", 'C', "c:\\"},
        {"C:", 'C', "C:\\"},
        {"z:file", 'Z', "z:\\"},
        {"1:\\work", 0, ""},
        {"@:\\work", 0, ""},
        {"[:\\work", 0, ""},
        {"\\\\server\\share", 0, ""},
        {"c", 0, ""},
        {"", 0, ""},
        {nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        EXPECT_EQ(drive_letter(c.path), c.letter);
        EXPECT_STREQ(drive_root(c.path).c_str(), c.root);
    }
}

} // namespace
