// Saving the list of installed files as Uninstall.DAT.
#include "scratch_folder.h"

#include "product/installed_files.h"
#include "system/line_reader.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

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

TEST_F(InstalledFiles, AListPastAMillionCharactersIsSavedWhole)
{
    // 7,000 files with paths of 150 characters: more than a String may hold.
    std::string expected;
    for (int i = 0; i < 7000; ++i) {
        std::string name = "C:\\Program Files\\Maker\\Product\\" + std::to_string(100000 + i) + "-";
        name += std::string(150 - name.size(), 'f');
        record_installed_path(name.c_str());
        expected += name + "\r\n";
    }
    ASSERT_GT(expected.size(), 1000000u);
    EXPECT_EQ(installed_file_list_length(), expected.size());
    EXPECT_TRUE(save_installed_file_list(folder_.c_str()));
    EXPECT_TRUE(raw_file_text(list_path()) == expected);
}

TEST_F(InstalledFiles, TheListIsReadBackLineByLineAcrossItsPieces)
{
    // Lines that straddle the reader's 64 KiB pieces, a CR LF split between
    // two pieces, every line end, and a line too long to be a path.
    std::string text;
    std::vector<std::string> lines;
    for (int i = 0; text.size() < 65536 - 300; ++i) {
        std::string line = "C:\\App\\" + std::to_string(i) + std::string(200, 'x');
        lines.push_back(line);
        text += line + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\n\r");
    }
    std::string split = "C:\\App\\split";
    split += std::string(65535 - text.size() - split.size(), 's');
    lines.push_back(split);
    text += split + "\r\n"; // the CR ends the first piece, the LF starts the second
    text += std::string(LINE_READER_MAX_LINE + 1, 'L') + "\r\n\r\n";
    lines.push_back("C:\\App\\last-without-an-end");
    text += lines.back();
    raw_write(list_path(), text);

    LineReader reader;
    ASSERT_TRUE(reader.open(list_path().c_str()));
    std::vector<std::string> read;
    for (String line; reader.next(line);)
        read.push_back(line.c_str());
    EXPECT_TRUE(read == lines) << read.size() << " lines read, " << lines.size() << " written";
    EXPECT_EQ(reader.lines_passed_over(), 1);
    EXPECT_FALSE(reader.open((folder_ + "\\missing.DAT").c_str()));
}

} // namespace
