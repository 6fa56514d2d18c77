// Saving the list of installed files as Uninstall.DAT.
#include "scratch_folder.h"

#include "uninstaller/installed_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

namespace {


class InstalledFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        clear_installed_file_list();
        folder_ = create_scratch_folder("qv_installed");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override
    {
        clear_installed_file_list();
        if (!folder_.empty())
            raw_remove_tree(folder_);
    }
    std::string list_path() const { return folder_ + "\\Uninstall.DAT"; }

    std::string folder_;
};

TEST_F(InstalledFiles, TheFileHoldsExactlyTheRecordedLines)
{
    // Left by an earlier installation: replaced, not added to.
    raw_write(list_path(), "C:\\Old\\old.txt\r\nC:\\Old\\older.txt\r\nC:\\Old\\oldest.txt\r\n");
    record_installed_path((folder_ + "\\a.exe").c_str());
    record_installed_path((folder_ + "\\sub\\b.dll").c_str());
    record_installed_path((folder_ + "\\c.txt").c_str());
    record_installed_path("C:\\Menu\\Product\\Product.lnk");
    EXPECT_TRUE(save_installed_file_list(folder_.c_str()));
    EXPECT_EQ(raw_file_text(list_path()), folder_ + "\\a.exe\r\n" + folder_ + "\\sub\\b.dll\r\n" + folder_ +
                                          "\\c.txt\r\nC:\\Menu\\Product\\Product.lnk\r\n");
    // Saving leaves the list as it was; a trailing backslash on the directory changes nothing.
    EXPECT_TRUE(save_installed_file_list((folder_ + "\\").c_str()));
    EXPECT_EQ(raw_file_text(list_path()).size(), installed_file_list_length());
}

TEST_F(InstalledFiles, AnEmptyListDeletesAnOldFileEvenAReadOnlyOne)
{
    raw_write(list_path(), "C:\\Old\\old.txt\r\n", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(save_installed_file_list(folder_.c_str()));
    EXPECT_EQ(GetFileAttributesA(list_path().c_str()), INVALID_FILE_ATTRIBUTES);
    // Nothing to delete is no failure either.
    EXPECT_TRUE(save_installed_file_list(folder_.c_str()));
    EXPECT_EQ(GetFileAttributesA(list_path().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(InstalledFiles, AFileThatCannotBeCreatedIsAFailure)
{
    record_installed_path("C:\\App\\a.exe");
    EXPECT_FALSE(save_installed_file_list((folder_ + "\\missing").c_str()));
    // A directory of that name stands where the file should be.
    ASSERT_TRUE(CreateDirectoryA(list_path().c_str(), nullptr));
    EXPECT_FALSE(save_installed_file_list(folder_.c_str()));
    EXPECT_STREQ(installed_file_list_text(), "C:\\App\\a.exe\r\n");
}

} // namespace
