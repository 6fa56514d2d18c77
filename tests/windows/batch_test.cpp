// Product batches run for real through the platform's command interpreter.
#include "captured_run.h"
#include "scratch_folder.h"
#include "tests/common/console_text.h"

#include "product/batch.h"
#include "product/program_state.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace {


std::string lower_drive(std::string path)
{
    if (!path.empty())
        path[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
    return path;
}

bool same_text_no_case(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1,
                                                  b.c_str(), -1) == CSTR_EQUAL;
}

// Writes the three arguments and the working directory, each in brackets.
const char ARGUMENTS_SCRIPT[] = "echo [%~1][%~2][%3]>args.txt\r\necho [%CD%]>cd.txt";

class Batch : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = create_scratch_folder("qv_batch");
        ASSERT_FALSE(folder_.empty());
        automatic_mode = false;
    }
    void TearDown() override
    {
        automatic_mode = false;
        if (!folder_.empty())
            raw_remove_tree(folder_);
    }
    std::string path(const std::string& name) const { return folder_ + "\\" + name; }

    std::string folder_;
};

TEST_F(Batch, TheArgumentsAreTheDirectoryTheSecondArgumentAndTheDrive)
{
    // A lower-case drive letter still gives an upper-case %3.
    std::string directory = lower_drive(folder_);
    ASSERT_TRUE(run_batch(directory.c_str(), "C:\\Shared Files", ARGUMENTS_SCRIPT));
    std::string drive = std::string(1, static_cast<char>(std::toupper(folder_[0]))) + ":";
    EXPECT_EQ(raw_file_text(path("args.txt")), "[" + directory + "][C:\\Shared Files][" + drive + "]\r\n");
    std::string cd = raw_file_text(path("cd.txt"));
    EXPECT_TRUE(same_text_no_case(cd, "[" + folder_ + "]\r\n")) << cd;
    EXPECT_FALSE(raw_exists(path("ZMITBF.BAT")));
}

TEST_F(Batch, ADirectoryWithoutDriveLeavesTheThirdArgumentEmpty)
{
    // The folder named from the root of the current drive, as a network path would be
    // named without any drive.
    ASSERT_EQ(folder_[1], ':');
    char previous[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    std::string directory = folder_.substr(2);
    bool ran = run_batch(directory.c_str(), "", ARGUMENTS_SCRIPT);
    SetCurrentDirectoryA(previous);
    EXPECT_TRUE(ran);
    EXPECT_EQ(raw_file_text(path("args.txt")), "[" + directory + "][][]\r\n");
    EXPECT_FALSE(raw_exists(path("ZMITBF.BAT")));
}

TEST_F(Batch, AutomaticModeLeavesOutThePauseLines)
{
    automatic_mode = true;
    const char script[] = "copy ZMITBF.BAT seen.txt >nul\npause\n @ Pause \r\npause >nul\necho PAUSE>echo.txt";
    ASSERT_TRUE(run_batch(folder_.c_str(), "", script));
    EXPECT_EQ(raw_file_text(path("seen.txt")),
              "@echo off\r\ncopy ZMITBF.BAT seen.txt >nul\r\npause >nul\r\necho PAUSE>echo.txt\r\n");
    EXPECT_EQ(raw_file_text(path("echo.txt")), "PAUSE\r\n");
    EXPECT_FALSE(raw_exists(path("ZMITBF.BAT")));
}

TEST_F(Batch, OnlyPauseLinesInAutomaticModeStillRunAnEmptyBatch)
{
    automatic_mode = true;
    // The only trace of the run: the batch file is written over and removed again.
    ASSERT_TRUE(CloseHandle(CreateFileA(path("ZMITBF.BAT").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr)));
    EXPECT_TRUE(run_batch(folder_.c_str(), "", "pause\r\nPAUSE"));
    EXPECT_FALSE(raw_exists(path("ZMITBF.BAT")));
}

// Outside automatic mode every line stays, PAUSE too. The child runs with its input
// on NUL, so the pause returns at once; it also shows what run_batch prints.
TEST_F(Batch, OutsideAutomaticModeThePauseLinesStayAndOneEmptyLineIsPrinted)
{
    const std::string mode = child_mode();
    if (!mode.empty()) {
        std::string folder = mode;
        // Nothing to run: nothing written, nothing printed.
        if (!run_batch(folder.c_str(), "x", ""))
            std::printf("empty script failed\n");
        if (raw_exists(folder + "\\ZMITBF.BAT"))
            std::printf("empty script wrote a file\n");
        // A batch that cannot be written: false, nothing printed.
        if (run_batch((folder + "\\missing").c_str(), "x", "echo x>never.txt"))
            std::printf("unwritable batch succeeded\n");
        if (!run_batch(folder.c_str(), "x", "copy ZMITBF.BAT seen.txt >nul\r\npause >nul\npause\n@PAUSE\necho done>done.txt"))
            std::printf("batch failed\n");
        std::fflush(stdout);
        return;
    }

    CapturedRun run = run_this_test_as_child(folder_);
    EXPECT_EQ(child_test_output(run), as_console_text("\n"));
    EXPECT_EQ(raw_file_text(path("seen.txt")),
              "@echo off\r\ncopy ZMITBF.BAT seen.txt >nul\r\npause >nul\r\npause\r\n@PAUSE\r\necho done>done.txt");
    EXPECT_EQ(raw_file_text(path("done.txt")), "done\r\n");
    EXPECT_FALSE(raw_exists(path("ZMITBF.BAT")));
    EXPECT_FALSE(raw_exists(path("missing")));
}

// The caller's script is not changed by the run.
TEST_F(Batch, TheScriptIsPassedByValue)
{
    automatic_mode = true;
    String script("pause\r\necho x>x.txt\r\n");
    ASSERT_TRUE(run_batch(folder_.c_str(), "", script));
    EXPECT_STREQ(script.c_str(), "pause\r\necho x>x.txt\r\n");
    EXPECT_EQ(raw_file_text(path("x.txt")), "x\r\n");
}

} // namespace
