// The prompts and the pager when no console gives keys (input from NUL, as when
// the program runs detached): each ends at once instead of waiting forever.
#include "captured_run.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

CapturedRun run_probe(const std::string& arguments)
{
    return run_captured("\"" + test_program_directory() + "console_probe.exe\" " + arguments);
}

TEST(ConsoleWithoutInput, EachPromptEndsWithItsDecliningAnswer)
{
    std::string folder = create_scratch_folder("qv_console_no_input");
    ASSERT_FALSE(folder.empty());
    std::string text_path = folder + "\\text.txt";
    std::ofstream(text_path, std::ios::binary) << "1\n2\n3\n4\n5\n";

    struct Case {
        std::string arguments;
        std::string output;
    };
    const Case cases[] = {
        // The question is declined: No.
        {"ask 1", "ready\r\nContinue? (Y/N) No\r\n[answer 0]\r\n"},
        // The editor ends as on Escape: the text is kept.
        {"edit abc 1",
         "\r" + std::string("abc") + std::string(76, ' ') + std::string(76, '\b') +
             "\r\n[edit 0 insert 1 \"abc\"]\r\n"},
        // The pager stops at its first prompt.
        {"page \"" + text_path + "\" 2 80",
         "1\r\n2\r\n-- More --  (any key: next page, Esc: stop)\r" + std::string(43, ' ') +
             "\r[page stopped]\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        CapturedRun run = run_probe(c.arguments);
        EXPECT_EQ(run.exit_code, 0u);
        EXPECT_EQ(run.output, c.output);
    }
    raw_remove_tree(folder);
}

} // namespace
