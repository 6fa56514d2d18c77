// The uninstaller deletes itself: a copy of this test program in a folder of
// its own starts the self-removal and ends; the batch then deletes the copy,
// the folder and itself. Every self-removal writes the one file
// c:\delunins.bat: such tests hold a CTest resource lock.
#include "captured_run.h"
#include "scratch_folder.h"

#include "uninstaller/self_removal.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const std::string BATCH = "c:\\delunins.bat";
const char NO_INTERPRETER[] = "no-interpreter";

// Waits up to 30 seconds for the path to disappear.
bool gone_within_bound(const std::string& path)
{
    for (int waited = 0; waited < 30000; waited += 100) {
        if (!raw_exists(path))
            return true;
        Sleep(100);
    }
    return false;
}

TEST(SelfRemoval, TheProgramItsEmptyFolderAndTheBatchAreGoneAfterTheProgramEnds)
{
    const std::string mode = child_mode();
    if (!mode.empty()) {
        // Without COMSPEC the interpreter is command.com, which Wine does not have.
        if (mode == NO_INTERPRETER)
            SetEnvironmentVariableA("COMSPEC", nullptr);
        std::printf("[started %d]\n", start_self_removal() ? 1 : 0);
        std::fflush(stdout);
        return;
    }

    const std::string folder = create_scratch_folder("qv_self_removal");
    ASSERT_FALSE(folder.empty());
    const std::string copy = folder + "\\Uninstall.EXE";
    ASSERT_TRUE(CopyFileA((test_program_directory() + "removal_tests.exe").c_str(), copy.c_str(), FALSE));
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string command =
        "\"" + copy + "\" --gtest_filter=" + test->test_suite_name() + "." + test->name();

    {
        ChildMode child(NO_INTERPRETER);
        EXPECT_NE(child_test_output(run_captured(command)).find("[started 0]"), std::string::npos);
    }
    // The batch was written but could not be started: it is deleted again, and
    // the program and its folder stay.
    EXPECT_FALSE(raw_exists(BATCH));
    EXPECT_TRUE(raw_exists(copy));

    {
        ChildMode child("started");
        EXPECT_NE(child_test_output(run_captured(command)).find("[started 1]"), std::string::npos);
    }
    EXPECT_TRUE(gone_within_bound(copy));
    EXPECT_TRUE(gone_within_bound(folder));
    EXPECT_TRUE(gone_within_bound(BATCH));

    if (raw_exists(folder))
        raw_remove_tree(folder);
    DeleteFileA(BATCH.c_str());
}

} // namespace
