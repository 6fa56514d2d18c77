// The text a batch file is written in: the program's code page turned into the
// one the command interpreter reads. The test program runs without a console
// in the prefix's Western European setting (ANSI 1252, OEM 437), so the target is
// the machine's OEM code page.
#include "system/console_code_page.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

TEST(ConsoleCodePage, ACharacterIsWrittenInTheOemCodePageOrTheTextStaysAsItWas)
{
    ASSERT_EQ(GetACP(), 1252u) << "the prefix's ANSI code page";
    ASSERT_EQ(GetOEMCP(), 437u) << "the prefix's OEM code page";
    ASSERT_EQ(GetConsoleCP(), 0u) << "the test runs without a console";

    struct Case {
        const char* what;
        std::string text; // in code page 1252
        bool converted;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", "", true, ""},
        {"ASCII only", "echo off\r\ncopy a.txt \"%~1\\b.txt\"", true, "echo off\r\ncopy a.txt \"%~1\\b.txt\""},
        // é, ü, ß and à have other numbers in 437.
        {"letters that 437 has", "echo Caf\xE9 \xFC\xDF \xE0", true, "echo Caf\x82 \x81\xE1 \x85"},
        // The euro sign has no place in 437: the text comes back unchanged.
        {"a sign that 437 lacks", "echo 5 \x80 and \xE9", false, "echo 5 \x80 and \xE9"},
        // Œ would fit as O by the system's best fit; that is another name, so it is refused.
        {"a letter only a best fit would give", "del \x8C" "uvre.txt", false, "del \x8C" "uvre.txt"},
    };
    for (const Case& c : cases) {
        String text(c.text.c_str());
        EXPECT_EQ(to_console_code_page(text), c.converted) << c.what;
        EXPECT_EQ(std::string(text.c_str(), static_cast<size_t>(text.length())), c.expected) << c.what;
    }
}

} // namespace
