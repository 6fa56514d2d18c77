// The uninstall step of the installed-file list: Uninstall.DAT read back, its
// files deleted, the failures kept. Run in a child, which prints what it deletes.
#include "captured_run.h"
#include "scratch_folder.h"
#include "tests/common/console_text.h"

#include "core32/string.h"
#include "product/installed_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// In a child run (the mode is the installation directory): removes the listed
// files and prints the problems and what the list holds afterwards.
bool run_child_removal()
{
    std::string directory = child_mode();
    // The mode is empty in the parent run, so false sends the test body on to its set-up and
    // checks, while true ends the body in the child.
    if (directory.empty())
        return false;
    String problems;
    remove_installed_files(directory.c_str(), problems);
    std::printf("[problems]%s[list]%s\n", problems.c_str(), installed_file_list_text());
    std::fflush(stdout);
    return true;
}

// Each test body runs in two processes: the parent builds the folder and checks the result, and
// the child, given app_ as its mode, only does the removal.
class RemoveInstalledFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A child works in the parent's folder. Its own folder_ stays empty, so its TearDown
        // leaves the tree for the parent to check.
        if (!child_mode().empty())
            return;
        folder_ = create_scratch_folder("qv_remove_files");
        ASSERT_FALSE(folder_.empty());
        app_ = folder_ + "\\App";
        ASSERT_TRUE(CreateDirectoryA(app_.c_str(), nullptr));
    }
    void TearDown() override
    {
        if (!folder_.empty())
            raw_remove_tree(folder_);
    }
    std::string in_app(const std::string& name) const { return app_ + "\\" + name; }
    std::string list() const { return in_app("Uninstall.DAT"); }
    // Creates the folders above a file, outermost first, since CreateDirectoryA makes one level
    // only: bin\sub\c.dll gives bin, then bin\sub. The part after the last backslash is not made,
    // and a folder that already exists is no error here.
    void make_folders(const std::string& path) const
    {
        std::string made = app_;
        size_t start = 0;
        for (size_t slash; (slash = path.find('\\', start)) != std::string::npos; start = slash + 1) {
            made = app_ + "\\" + path.substr(0, slash);
            CreateDirectoryA(made.c_str(), nullptr);
        }
    }
    void make_file(const std::string& name, DWORD attributes = 0) const
    {
        make_folders(name);
        raw_write(in_app(name), name, attributes);
    }
    std::string remove_in_child() { return child_test_output(run_this_test_as_child(app_)); }

    std::string folder_;
    std::string app_;
};

TEST_F(RemoveInstalledFiles, AHeldFileStaysListedUntilALaterRunDeletesIt)
{
    if (run_child_removal())
        return;
    for (const char* name : {"a.txt", "held.txt", "bin\\sub\\c.dll", "bin\\d.dll", "keep\\k.txt", "keep\\mine.txt",
                             "late.txt", "Install.LOG"})
        make_file(name);
    make_file("ro.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    // Beside App, not below it, so this folder must survive the deletion of its only file.
    const std::string outside = folder_ + "\\Outside";
    ASSERT_TRUE(CreateDirectoryA(outside.c_str(), nullptr));
    raw_write(outside + "\\o.txt", "o");
    // Every kind of line end, empty lines, a missing file and a last line without end.
    raw_write(list(), in_app("a.txt") + "\r\n\n\n" + in_app("ro.txt") + "\n" + in_app("missing.txt") + "\r" +
                          in_app("held.txt") + "\n\r" + in_app("bin\\sub\\c.dll") + "\r\n" + in_app("bin\\d.dll") +
                          "\r\n" + in_app("keep\\k.txt") + "\r\n" + outside + "\\o.txt\r\n" + in_app("late.txt"));

    // While this handle is open the child cannot delete the file. It must be closed before the
    // second run, which expects success.
    HANDLE held = CreateFileA(in_app("held.txt").c_str(), GENERIC_READ, 0 /*no sharing*/, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // missing.txt shows up neither as deleted nor as a problem. The printed list is empty although
    // held.txt is still to be deleted; that entry is looked for in Uninstall.DAT below.
    EXPECT_EQ(remove_in_child(),
              as_console_text("Deleted " + in_app("a.txt") + "\r\nDeleted " + in_app("ro.txt") + "\r\nDeleted " +
                              in_app("bin\\sub\\c.dll") + "\r\nDeleted " + in_app("bin\\d.dll") + "\r\nDeleted " +
                              in_app("keep\\k.txt") + "\r\nDeleted " + outside + "\\o.txt\r\nDeleted " +
                              in_app("late.txt") + "\r\n[problems]Unable to delete \"" + in_app("held.txt") +
                              "\"\r\n[list]\n"));
    CloseHandle(held);
    // The rewritten line ends with CR LF, though the entry was read with LF CR.
    EXPECT_EQ(raw_file_text(list()), in_app("held.txt") + "\r\n");
    EXPECT_FALSE(raw_exists(in_app("Install.LOG")));
    // Emptied folders below the installation directory go; others stay.
    EXPECT_FALSE(raw_exists(in_app("bin")));
    // mine.txt was not listed, so it stays and keeps its folder from being empty once k.txt is
    // gone.
    EXPECT_TRUE(raw_exists(in_app("keep\\mine.txt")));
    EXPECT_TRUE(raw_exists(outside));

    // The second child starts from the rewritten Uninstall.DAT, so held.txt is all it deletes.
    EXPECT_EQ(remove_in_child(), as_console_text("Deleted " + in_app("held.txt") + "\r\n[problems][list]\n"));
    EXPECT_FALSE(raw_exists(list()));
    EXPECT_TRUE(raw_exists(app_));
}

TEST_F(RemoveInstalledFiles, WithoutAListOnlyTheLogGoes)
{
    if (run_child_removal())
        return;
    make_file("Install.LOG");
    make_file("a.txt");
    // Install.LOG goes without a Deleted line, so the output holds the two marks alone.
    EXPECT_EQ(remove_in_child(), as_console_text("[problems][list]\n"));
    EXPECT_FALSE(raw_exists(in_app("Install.LOG")));
    EXPECT_TRUE(raw_exists(in_app("a.txt")));
    EXPECT_FALSE(raw_exists(list()));
}

} // namespace
