// Texts the installer derives from data alone: how an installed version
// compares with the archive's, and the name under which a font is recorded.
#include "core32/problems.h"
#include "installer/dialogue_text.h"
#include "system/fonts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(InstalledVersionWords, ReadBothVersionsAsNumbersBeforeComparing)
{
    struct Case {
        const char* installed;
        const char* archive;
        const char* words;
    };
    const Case cases[] = {
        {"Version 2.0", "2.5", "An older version"},    // installed text read from its first digit
        {"2.5", "Release 2.5", "A previous copy"},     // archive text read from its first character
        {"2.5", "2.5", "The same version"},
        {"3", "2.5", "A newer version"},
        {"1,200.5", "1200.5", "The same version"},     // commas dropped from the installed text
        {"", "2.5", "A previous copy"},
        {"2.5", "", "A previous copy"},
        {"0.0", "1.0", "A previous copy"},
        {"v1.9", "1.10", "A newer version"},           // 1.9 > 1.10 as numbers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " / " + c.archive);
        EXPECT_STREQ(installed_version_words(c.installed, c.archive), c.words);
    }
}

TEST(FontValueName, DisplayNameAndTheKindThatTheExtensionTells)
{
    struct Case {
        const char* display;
        const char* file;
        const char* value;
    };
    const Case cases[] = {
        {"DejaVu Sans", "DejaVuSans.ttf", "DejaVu Sans (TrueType)"},
        {"Collection", "many.TTC", "Collection (TrueType)"},
        {"Modern", "modern.otf", "Modern (OpenType)"},
        {"Courier 10,12,15", "coure.fon", "Courier 10,12,15"},
        {"", "plain.ttf", "plain.ttf (TrueType)"},
        {"Dotless", "dotless", "Dotless"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(font_value_name(c.display, c.file).c_str()), c.value) << c.file;
}

TEST(WelcomeText, PlaceholdersAreReplacedAPieceAtATime)
{
    auto whole = [](const char* text, const char* product, const char* os) {
        String source(text);
        std::string expanded;
        for (int at = 0; at < source.length();) {
            const char* piece;
            int length;
            at = next_welcome_piece(source, at, product, os, piece, length);
            expanded.append(piece, static_cast<size_t>(length));
        }
        return expanded;
    };
    EXPECT_EQ(whole("Welcome to <product> on <os>.", "Tool", "C:\\windows"), "Welcome to Tool on C:\\windows.");
    EXPECT_EQ(whole("<<product><os<os>> <Product>", "P", "W"), "<P<osW> <Product>");
    EXPECT_EQ(whole("", "P", "W"), "");
    // A name that holds a placeholder is shown as it is.
    EXPECT_EQ(whole("<product>", "A <os> B", "W"), "A <os> B");

    // The longest welcome text, all placeholders, with the longest product name:
    // 238 MB once expanded, far more than one String holds, shown in pieces.
    String text;
    for (int i = 0; i < 262144 / 9; ++i)
        text.append("<product>");
    const std::string product(8191, 'p');
    long long total = 0;
    int pieces = 0;
    for (int at = 0; at < text.length(); ++pieces) {
        const char* piece;
        int length;
        at = next_welcome_piece(text, at, product.c_str(), "W", piece, length);
        ASSERT_LE(length, 16384 + 8191);
        total += length;
    }
    EXPECT_EQ(total, 262144LL / 9 * 8191);
    EXPECT_GT(pieces, 1000);
}

TEST(ProblemsText, ThousandsOfFailuresKeepTheFirstAndSayOnceThatMoreFollowed)
{
    // 7,000 files that cannot be written: about 1.4 million characters of messages.
    String problems;
    const std::string path = "C:\\Program Files\\Product\\" + std::string(150, 'f');
    for (int i = 0; i < 7000; ++i)
        add_problem_format(problems, "Unable to write file: %s%d\r\n\r\n", path.c_str(), i);
    const std::string text = problems.c_str();
    const std::string notice = MORE_PROBLEMS_NOTICE;
    EXPECT_LE(text.size(), static_cast<size_t>(PROBLEMS_MAX_LENGTH) + notice.size());
    EXPECT_EQ(text.rfind("Unable to write file: " + path + "0\r\n\r\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - notice.size()), notice);
    EXPECT_EQ(text.find(notice), text.size() - notice.size());
    // A message that still fits after the notice is not added either: the list stops there.
    add_problem(problems, "short\r\n");
    EXPECT_EQ(std::string(problems.c_str()), text);
}

} // namespace
