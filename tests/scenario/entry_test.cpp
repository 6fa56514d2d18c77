// The setup program's entry, run under Wine: the bare program, usage errors,
// the banners and the switch limit. Every run ends with exit code 1.
#include "setup_texts.h"
#include "tests/common/console_text.h"
#include "wine_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scenario;
using namespace std::chrono_literals;

namespace {

const std::string SETUP = QV_SETUP_EXE;

// Runs the program until it shows a fatal error, checks that it waits for a key,
// presses one, and returns the whole output; the exit code must be 1.
std::string run_until_fatal_key(const std::vector<std::string>& arguments)
{
    return scenario::run_until_key_wait(SETUP, arguments);
}

TEST(Entry, BareProgramSaysItHoldsNoArchiveAndWaitsForAKey)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"  "}, {"/a"}, {"-A", "/"}}) {
        SCOPED_TRACE(arguments.empty() ? "(none)" : arguments[0]);
        std::string output = run_until_fatal_key(arguments);
        EXPECT_EQ(output, as_console_text(INSTALLER_BANNER + fatal_frame(NO_ARCHIVE_MESSAGE)));
    }
}

TEST(Entry, KeysTypedBeforeTheFatalErrorDoNotEndItsWait)
{
    WineProcess setup(SETUP, {});
    setup.send_keys("abc");
    ASSERT_TRUE(setup.wait_for("Press any key to exit.")) << setup.output();
    EXPECT_TRUE(setup.still_running_after(1000ms));
    setup.send_keys("y");
    EXPECT_EQ(setup.wait_exit(), 1);
}

struct UsageCase {
    std::vector<std::string> arguments;
    std::string message;
};

TEST(Entry, UsageErrorsShowTheMessageAndTheUsageText)
{
    const std::vector<UsageCase> cases = {
        {{"setup"}, "Unexpected command line parameter:\nsetup"},
        {{"/a", "extra"}, "Unexpected command line parameter:\nextra"},
        {{"/x"}, "Illegal command line atom:\nx"},
        {{"/ab"}, "Illegal command line atom:\nab"},
        {{"-Quiet"}, "Illegal command line atom:\nQuiet"},
        {{"/u"}, "Product name required"},
        {{"/u:"}, "Product name required"},
        {{"/n:Name", "/u:"}, "Product name required"},
        {{"/uninstall"}, "Product name required"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        std::string output = run_until_fatal_key(c.arguments);
        EXPECT_EQ(output, as_console_text(fatal_frame(c.message + USAGE_TEXT)));
    }
}

// No such product is installed: outside automatic mode the uninstaller then
// waits for a key.
TEST(Entry, UninstallModePrintsItsBanner)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/u:Some Product"}, {"/U:Some Product"}, {"/n:Some Product", "/u"},
          {"/a", "-u:X"}}) {
        SCOPED_TRACE(arguments.back());
        std::string output;
        if (arguments.front() == "/a") {
            int exit_code = 0;
            output = scenario::run_to_end(SETUP, arguments, &exit_code);
            EXPECT_EQ(exit_code, 1);
        } else {
            output = scenario::run_until_key_wait(SETUP, arguments);
        }
        EXPECT_EQ(output.substr(0, as_console_text(UNINSTALLER_BANNER).size()),
                  as_console_text(UNINSTALLER_BANNER));
    }
}

TEST(Entry, OnlyTheFirstNineteenSwitchesAreRead)
{
    std::vector<std::string> eighteen(18, "/a");

    // The twentieth atom is ignored even when it is illegal.
    std::vector<std::string> arguments = eighteen;
    arguments.push_back("/u:Product");
    arguments.push_back("/illegal");
    int exit_code = 0;
    std::string output = scenario::run_to_end(SETUP, arguments, &exit_code);
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(output.find(as_console_text(UNINSTALLER_BANNER)), 0u) << output;

    // The nineteenth is still read.
    arguments = eighteen;
    arguments.push_back("/illegal");
    output = run_until_fatal_key(arguments);
    EXPECT_EQ(output, as_console_text(fatal_frame("Illegal command line atom:\nillegal" + USAGE_TEXT)));
}

} // namespace
