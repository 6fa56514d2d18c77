// The endings of the program as a user sees them: the FATAL ERROR frame, the
// user-abort text, the plain message printer and the exit code 1.
#include "captured_run.h"
#include "tests/common/console_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The quotes keep the program path one word when its directory holds a space. The command follows
// unquoted, so it reaches the probe as its first argument.
CapturedRun run_probe(const std::string& command)
{
    return run_captured("\"" + test_program_directory() + "fatal_probe.exe\" " + command);
}

// The frame around a message, as the console receives it.
std::string frame(const std::string& message)
{
    // The message and the frame's own line ends are converted together, so callers can write plain
    // \n inside a message.
    return as_console_text("\r\n\r\nFATAL ERROR: " + message + "\r\n\r\nPress any key to exit.\r\n");
}

TEST(FatalFrame, EachEndingPrintsItsTextAndExitsWithOne)
{
    struct Case {
        const char* command;
        std::string output;
    };
    // The probe asks for 2^62 + 123456 bytes, or on a 32-bit machine for 2^32 - 256:
    // the report shows the low 32 bits as a signed number (its format's %d).
    const std::string requested = sizeof(size_t) > 4 ? "123456" : "-256";
    const Case cases[] = {
        {"percent", frame("100% done, %d %s")},
        {"assertion", frame("Assertion failed:\nname != NULL\n\nFile: fatal_probe.cpp\nLine: 37")},
        {"out-of-memory", frame("Out Of Memory.  Make sure your hard drive is not full.\nRequested size = " + requested)},
        {"new", frame("Out Of Memory.  Make sure your hard drive is not full.\nRequested size = " + requested)},
        {"string-index", frame("String[5] \"abc\"")},
        {"print-message", as_console_text("first line\n\n50%\n")},
        {"user-abort", as_console_text("\r\n\r\nInstallation aborted by the user. Press any key.\r\n")},
        {"exit", as_console_text("before exit\n")},
        {"end", as_console_text("before end\nwitness destroyed before the formatting area\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        CapturedRun run = run_probe(c.command);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.exit_code, 1u);
    }
}

TEST(FatalFrame, InternalErrorsNameTheSourceFileAndLine)
{
    CapturedRun run = run_probe("internal");
    // 32 is the line of INTERNAL_ERROR in the probe, as 37 above is that of its assertion. Lines
    // added or removed before them there change both numbers.
    EXPECT_EQ(run.output, frame("fatal_probe.cpp 32"));
    EXPECT_EQ(run.exit_code, 1u);
}

TEST(FatalFrame, StackPopOnAnEmptyStackNamesTheElementType)
{
    CapturedRun run = run_probe("stack-pop");
    // rfind from position 0 finds the text at the very start or not at all. The element type's
    // spelling between the two checked pieces is left open.
    EXPECT_EQ(run.output.rfind(as_console_text("\r\n\r\nFATAL ERROR: Stack<"), 0), 0u) << run.output;
    EXPECT_NE(run.output.find(as_console_text(">::pop\r\n\r\nPress any key to exit.\r\n")), std::string::npos)
        << run.output;
    EXPECT_EQ(run.exit_code, 1u);
}

} // namespace
