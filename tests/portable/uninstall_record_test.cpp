// The lists the installer writes into the uninstall key and the uninstaller
// reads back: every name comes back exactly as written, and no name can point
// outside the folder it belongs to.
#include "product/uninstall_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Font {
    std::string display_name;
    std::string file_name;
};

std::vector<Font> read_back(String fonts)
{
    std::vector<Font> items;
    for (String display_name, file_name; take_font_item(fonts, display_name, file_name);)
        items.push_back({display_name.c_str(), file_name.c_str()});
    return items;
}

TEST(UninstallRecord, FontItemsComeBackAsWritten)
{
    const std::vector<Font> written = {
        {"Qv Inj\" \"..\\..\\canary-font.txt\" \"Qv Inj2", "inj.ttf"},
        {"Sans \"Bold\"", "sans.ttf"},
        {"\"", "quote\".ttf"},
        {"Plain", "plain.ttf"},
    };
    String fonts;
    for (const Font& font : written)
        append_font_item(fonts, font.display_name.c_str(), font.file_name.c_str());
    std::vector<Font> items = read_back(fonts);
    ASSERT_EQ(items.size(), written.size()) << fonts.c_str();
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(items[i].display_name, written[i].display_name);
        EXPECT_EQ(items[i].file_name, written[i].file_name);
    }
    // The form without quotes inside is the one the uninstaller has always read.
    String plain;
    append_font_item(plain, "Sans", "sans.ttf");
    EXPECT_STREQ(plain.c_str(), "\"Sans\" \"sans.ttf\" ");
}

TEST(UninstallRecord, SharedNamesComeBackAsWrittenAndOnlyInsideTheSharedFolder)
{
    String names;
    for (const char* name : {"a.dll", "sub\\b \"x\".dll", "..\\..\\evil.dll", "C:\\evil.dll", "NUL", "sub\\b (x).dll"})
        append_shared_name(names, name);
    EXPECT_STREQ(names.c_str(),
                 "\"a.dll\";\"sub\\b \"\"x\"\".dll\";\"..\\..\\evil.dll\";\"C:\\evil.dll\";\"NUL\";\"sub\\b (x).dll\"");

    struct Taken {
        std::string name;
        std::string path;
        bool in_shared_directory;
    };
    const std::vector<Taken> expected = {
        {"a.dll", "C:\\Common\\Maker\\a.dll", true},
        // The quotes come back as written; no file can carry them, so none is acted on.
        {"sub\\b \"x\".dll", "", false},
        {"..\\..\\evil.dll", "", false},
        // A complete path keeps its count, and is never deleted.
        {"C:\\evil.dll", "C:\\evil.dll", false},
        {"NUL", "", false},
        {"sub\\b (x).dll", "C:\\Common\\Maker\\sub\\b (x).dll", true},
    };
    std::vector<Taken> taken;
    for (SharedFile file; take_shared_file(names, "C:\\Common\\Maker", file);)
        taken.push_back({file.name.c_str(), file.path.c_str(), file.in_shared_directory});
    ASSERT_EQ(taken.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(taken[i].name, expected[i].name);
        EXPECT_EQ(taken[i].path, expected[i].path);
        EXPECT_EQ(taken[i].in_shared_directory, expected[i].in_shared_directory) << expected[i].name;
    }

    // Without a shared directory a name would be a file of the current directory: none is given.
    String bare("\"a.dll\"");
    SharedFile file;
    ASSERT_TRUE(take_shared_file(bare, "", file));
    EXPECT_TRUE(file.path.is_empty());
}

TEST(UninstallRecord, AFontFileIsOnlyEverOneOfTheFontsFolder)
{
    EXPECT_STREQ(font_file_path("C:\\windows\\Fonts", "sans.ttf").c_str(), "C:\\windows\\Fonts\\sans.ttf");
    for (const char* name : {"..\\..\\canary-font.txt", "C:\\canary.txt", "\\canary.txt", "CON.ttf", ""})
        EXPECT_TRUE(font_file_path("C:\\windows\\Fonts", name).is_empty()) << name;
    EXPECT_TRUE(font_file_path("", "sans.ttf").is_empty());
}

} // namespace
