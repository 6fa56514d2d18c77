// Runs that nobody watches: no console input at all (standard input on NUL,
// as under a service or a deployment tool), and the exit codes that /e gives
// such callers. Without /e every run ends with exit code 1, as it always has.
#include "installed_files.h"
#include "sample_product.h"
#include "tests/common/console_text.h"
#include "wine_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace scenario;

namespace {

// Builds an installer that spans more than one disk, takes the second disk away and runs the same
// setup.exe twice, first plain and then with /e. The manifest sets automatic, so neither run needs
// /a.
TEST(Unattended, AMissingDiskWithoutConsoleInputEndsTheRunAtOnce)
{
    ProductFolder folder;
    // Stored uncompressed, 300000 bytes cannot fit in a medium of 150000, so the build has to
    // continue in Disk2.QVN.
    folder.write("data.bin", std::string(300000, 'd'));
    std::string setup = folder.build("[product]\nname = \"Scn no input\"\npublisher = \"Scn Maker no input\"\n"
                                     "[flags]\nautomatic = true\n"
                                     "[data]\ncompressed = false\nmedium_size = 150000\n"
                                     "[[file]]\nsource = \"data.bin\"\n");
    // This remove reports no error if the file is absent; the disk prompt expected below is what
    // shows that a second disk was really needed.
    std::filesystem::remove(folder.path() + "/Disk2.QVN");
    for (bool distinct : {false, true}) {
        SCOPED_TRACE(distinct ? "/e" : "plain");
        Ended ended = run_without_input(setup, distinct ? std::vector<std::string>{"/e"} : std::vector<std::string>{});
        EXPECT_EQ(ended.exit_code, distinct ? 4 : 1) << ended.output;
        // Exactly one prompt: a setup that kept asking after the failed read would raise this
        // count.
        EXPECT_EQ(count_of(ended.output, "Please insert disk #2"), 1) << ended.output;
        EXPECT_NE(ended.output.find("FATAL ERROR: The file "), std::string::npos) << ended.output;
        EXPECT_NE(ended.output.find("Disk2.QVN is missing, and without console input no disk can be asked for."),
                  std::string::npos)
            << ended.output;
    }
    // Both runs stop partway, so whatever they left under the program files folder is cleared
    // here.
    remove_tree(linux_path(program_files() + "\\Scn no input"));
}

// Drives one block per outcome, in a plain round and then a /e round. With /e the outcomes checked
// here give 0, 2, 3, 4 and 5, never 1, so none of them can be confused with the plain code.
TEST(Unattended, EachOutcomeHasItsCodeOnlyWhenAskedFor)
{
    for (bool distinct : {false, true}) {
        SCOPED_TRACE(distinct ? "/e" : "plain");
        auto with_switch = [distinct](std::vector<std::string> arguments) {
            if (distinct)
                arguments.insert(arguments.begin(), "/e");
            return arguments;
        };
        // For a declined setup, expected(3) is 3 in the /e round and 1 in the plain one.
        auto expected = [distinct](int code) { return distinct ? code : 1; };
        // Each round and block gets its own tag, such as codes-e-problem, which keeps their
        // products apart.
        const std::string tag = distinct ? "codes-e" : "codes";

        // Installed completely, then removed completely.
        {
            SampleProduct product(tag + "-complete");
            // No outcome expects -1, so a run that leaves the code unset fails the check.
            int exit_code = -1;
            std::string output = run_to_end(product.build(), with_switch({"/a"}), &exit_code);
            EXPECT_NE(output.find("Installation has been completed successfully."), std::string::npos) << output;
            EXPECT_EQ(exit_code, expected(0));
            output = run_to_end(linux_path(product.install_dir() + "\\Uninstall.EXE"),
                                with_switch({"/a", "/u:" + product.name}), &exit_code);
            EXPECT_NE(output.find(product.name + " has successfully been uninstalled."), std::string::npos) << output;
            EXPECT_EQ(exit_code, expected(0));
            // The uninstaller's folder may outlive its process, so this waits instead of checking
            // once.
            EXPECT_TRUE(wait_until_gone(linux_path(product.install_dir())));
        }
        // Installed with a problem: a folder stands where a file goes.
        {
            SampleProduct product(tag + "-problem");
            std::string setup = product.build();
            // Made before setup runs, so that notes.txt cannot be written at a path that is
            // already a directory.
            std::filesystem::create_directories(linux_path(product.install_dir() + "\\Docs\\notes.txt"));
            int exit_code = -1;
            std::string output = run_to_end(setup, with_switch({"/a"}), &exit_code);
            EXPECT_NE(output.find("Installation has been completed with partial success."), std::string::npos)
                << output;
            EXPECT_EQ(exit_code, expected(2));
        }
        // The user says No to the welcome.
        {
            SampleProduct product(tag + "-declined");
            // Without /a the welcome question is asked, and the key is sent only once its text has
            // appeared.
            WineProcess process(product.build(), with_switch({}));
            ASSERT_TRUE(process.wait_for("on C:\\windows.\r\n")) << process.output();
            process.reply("n");
            EXPECT_EQ(process.wait_exit(), expected(3));
        }
        // A fatal error: a usage error, and a damaged archive without console input.
        {
            Ended ended = run_without_input(QV_SETUP_EXE, with_switch({"/x"}));
            EXPECT_NE(ended.output.find("Illegal command line atom:"), std::string::npos) << ended.output;
            EXPECT_EQ(ended.exit_code, expected(4));
            SampleProduct product(tag + "-damaged");
            SampleOptions options;
            // Stored plain, the text of the notes can be found and altered in the installer's
            // bytes.
            options.compressed = false;
            std::string setup = product.build(options);
            std::string bytes = read_file(setup);
            size_t at = bytes.find("Notes of " + product.name);
            // Guards the index below, as npos would write outside the string.
            ASSERT_NE(at, std::string::npos);
            // Changes one letter's case and no length, so only the content is damaged.
            bytes[at] = 'n';
            write_file(setup, bytes);
            ended = run_without_input(setup, with_switch({"/a"}));
            EXPECT_NE(ended.output.find("Error code: 100"), std::string::npos) << ended.output;
            EXPECT_EQ(ended.exit_code, expected(4));
        }
        // A removal of a product that is not installed.
        {
            int exit_code = -1;
            std::string output = run_to_end(QV_SETUP_EXE, with_switch({"/a", "/u:Scn Never Installed"}), &exit_code);
            EXPECT_NE(output.find("No product named 'Scn Never Installed' is installed."), std::string::npos) << output;
            EXPECT_EQ(exit_code, expected(5));
        }
    }
}

} // namespace
