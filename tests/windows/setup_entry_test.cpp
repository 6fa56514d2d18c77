// The setup program finds its own file through the name it was started by.
#include "captured_run.h"
#include "tests/common/console_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Resolved from the test program's own folder, not the current directory; the trailing backslash
// lets a file name be appended directly.
std::string setup_directory()
{
    return test_program_directory() + "..\\..\\installer\\";
}

const std::string BANNER = "Quorvane v2.5\r\nSetup program made by the Quorvane project.\n";

// Wraps a message in the fixed text around a fatal error, so that the tests spell out only what
// differs.
std::string frame(const std::string& message)
{
    return as_console_text("\r\n\r\nFATAL ERROR: " + message + "\r\n\r\nPress any key to exit.\r\n");
}

TEST(SetupEntry, StartedWithoutExtensionItOpensItsExeFile)
{
    // The command line says only "setup", while the second argument holds the full path with its
    // extension.
    CapturedRun run = run_captured("setup", setup_directory() + "setup.exe", setup_directory());
    EXPECT_EQ(run.output, as_console_text(BANNER) +
                              frame("This program performs installations and uninstallations.\r\n"
                                    "There is no installation archive present.\r\n"
                                    "No Uninstallation parameters were specified.\r\n\r\n"
                                    "You should not delete this program or execute it directly."));
    EXPECT_EQ(run.exit_code, 1u);
}

TEST(SetupEntry, AProgramFileThatCannotBeOpenedIsFatal)
{
    // The name has no extension, yet the expected message ends in "no-such-setup.EXE": the suffix
    // is added before the opening fails.
    CapturedRun run = run_captured("no-such-setup /a", setup_directory() + "setup.exe", setup_directory());
    EXPECT_EQ(run.output,
              as_console_text(BANNER) +
                  frame("Error code 1: The self-extracting archive could not open itself.  Filename:\n"
                        "no-such-setup.EXE"));
    EXPECT_EQ(run.exit_code, 1u);
}

} // namespace
