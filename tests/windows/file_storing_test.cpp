// Writing one file of the archive, and the question about a newer file on the
// disk as automatic mode answers it.
#include "scratch_folder.h"

#include "core32/buffer.h"
#include "installer/file_storing.h"
#include "product/program_state.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Leaving out the hour gives noon, which is why the expected stamps below end in 12:00 and the
// expected messages in 12:00:00p. Nothing is validated: date_of(2023, 2, 29) comes back as given,
// and the failing cases depend on that.
FileDate date_of(int year, int month, int day, int hour = 12)
{
    FileDate date;
    date.year = year;
    date.month = month;
    date.day = day;
    date.hour = hour;
    return date;
}

// Asks the system directly instead of the code under test. Any failed query gives "missing", so
// one text comparison can check either a date or the absence of a file. Seconds are dropped.
std::string local_date_of(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return "missing";
    FILETIME local{};
    SYSTEMTIME time{};
    // The system reports the write time in UTC, while the tests state local dates; without this
    // step the result would shift with the machine's time zone.
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    FileTimeToSystemTime(&local, &time);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", time.wYear, time.wMonth, time.wDay, time.wHour,
                  time.wMinute);
    return text;
}

class FileStoring : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = create_scratch_folder("qv_storing");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override
    {
        // This flag is shared by the whole program, so a test that sets it would otherwise change
        // the ones after it. TearDown also runs when an assertion has ended the test early.
        automatic_mode = false;
        // The name is empty when SetUp could not make the folder, and then there is no tree to
        // remove.
        if (!folder_.empty())
            raw_remove_tree(folder_);
    }
    std::string folder_;
};

TEST_F(FileStoring, StoreFileWritesTheBytesAndTheDateAndNamesEachFailure)
{
    Buffer content;
    // The explicit length carries the zero byte and what follows it; content handled as C text
    // would end after "abc".
    content.write("abc\0def", 7);
    struct Case {
        const char* what;
        std::string path;
        const Buffer* content;
        FileDate date;
        // Independent of problem: the date that does not exist still counts as stored here, yet
        // adds a message.
        bool stored;
        std::string problem; // with %s for the path
        // Empty skips the check, since a date set by the system cannot be predicted; "missing"
        // demands that no file was made.
        std::string stamp;
    };
    Buffer empty;
    const Case cases[] = {
        {"bytes and date", folder_ + "\\a.bin", &content, date_of(2024, 6, 1, 9), true, "", "2024-06-01 09:00"},
        {"no date leaves the system's", folder_ + "\\b.bin", &content, FileDate(), true, "", ""},
        {"empty content", folder_ + "\\c.bin", &empty, date_of(2023, 1, 2), true, "", "2023-01-02 12:00"},
        {"missing folder", folder_ + "\\none\\d.bin", &content, date_of(2024, 6, 1), false,
         "Unable to create file: %s\r\n\r\n", "missing"},
        {"a date that does not exist", folder_ + "\\e.bin", &content, date_of(2023, 2, 29), true,
         "Failed to set file date:\r\n%s\r\n2/29/2023 12:00:00p\r\n\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting with text shows that store_file appends to problems and, on a clean success,
        // leaves it alone.
        String problems = "earlier\r\n";
        EXPECT_EQ(store_file(c.path.c_str(), c.content->data(), c.content->size(), c.date, problems), c.stored);
        std::string expected = "earlier\r\n";
        if (!c.problem.empty()) {
            // The path replaces the two characters of %s, hence at + 2. Every problem that is not
            // empty must contain the marker, because a failed search is not handled.
            size_t at = c.problem.find("%s");
            expected += c.problem.substr(0, at) + c.path + c.problem.substr(at + 2);
        }
        EXPECT_EQ(std::string(problems.c_str()), expected);
        if (c.stored) {
            EXPECT_EQ(raw_file_text(c.path), std::string(reinterpret_cast<const char*>(c.content->data()),
                                                          static_cast<size_t>(c.content->size())));
        }
        if (!c.stamp.empty()) {
            EXPECT_EQ(local_date_of(c.path), c.stamp);
        }
    }
}

// A file kept by its date (a font, a shared file) is replaced only by a whole,
// dated copy: anything less leaves the earlier one as it was and nothing beside it.
TEST_F(FileStoring, BesideThenReplaceLeavesTheEarlierFileUnlessTheCopyIsWholeAndDated)
{
    Buffer earlier;
    earlier.write("earlier", 7);
    Buffer content;
    content.write("new\0bytes", 9);
    const std::string path = folder_ + "\\shared.dll";
    struct Case {
        const char* what;
        FileDate date;
        // With the copy made beside the file, a date that cannot be set means false, whereas the
        // direct write in the test above returns true with the same message.
        bool stored;
        std::string problem; // with %s for the path
    };
    const Case cases[] = {
        {"whole and dated", date_of(2024, 6, 1, 9), true, ""},
        {"no date to set leaves the system's", FileDate(), true, ""},
        {"a date that cannot be set", date_of(2023, 2, 29),
         false, "Failed to set file date:\r\n%s\r\n2/29/2023 12:00:00p\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        String problems;
        // Puts the earlier content and its 2020 date back before each case, so no case depends on
        // the one before. It must add nothing to problems, which is compared whole below.
        ASSERT_TRUE(store_file(path.c_str(), earlier.data(), earlier.size(), date_of(2020, 1, 1), problems));
        EXPECT_EQ(store_file(path.c_str(), content.data(), content.size(), c.date, problems,
                             Placing::beside_then_replace),
                  c.stored);
        std::string expected;
        if (!c.problem.empty()) {
            size_t at = c.problem.find("%s");
            expected = c.problem.substr(0, at) + path + c.problem.substr(at + 2);
        }
        EXPECT_EQ(std::string(problems.c_str()), expected);
        EXPECT_EQ(raw_file_text(path), c.stored ? std::string("new\0bytes", 9) : std::string("earlier"));
        if (!c.stored) {
            // A failed replacement must preserve the old date as well as the old bytes.
            EXPECT_EQ(local_date_of(path), "2020-01-01 12:00");
        } else if (c.date.has_date()) {
            EXPECT_EQ(local_date_of(path), "2024-06-01 09:00");
        }
        // Checked after success and failure alike: the temporary copy may not outlive the call.
        EXPECT_EQ(local_date_of(path + ".writing"), "missing");
    }

    String problems;
    // The parent folder does not exist, so not even the copy can be created. The expected message
    // names the final path, not the temporary one.
    const std::string nowhere = folder_ + "\\none\\font.ttf";
    EXPECT_FALSE(store_file(nowhere.c_str(), content.data(), content.size(), date_of(2024, 6, 1), problems,
                            Placing::beside_then_replace));
    EXPECT_EQ(std::string(problems.c_str()), "Unable to create file: " + nowhere + "\r\n\r\n");
}

TEST_F(FileStoring, InAutomaticModeOnlyANewerFileOnTheDiskIsKept)
{
    automatic_mode = true;
    const std::string path = folder_ + "\\shared.dll";
    String problems;
    Buffer content;
    // The content is empty because only the date matters here: 1 June 2024, noon.
    ASSERT_TRUE(store_file(path.c_str(), content.data(), content.size(), date_of(2024, 6, 1), problems));
    struct Case {
        const char* what;
        std::string path;
        FileDate date;
        // True lets the archive's file go over the one on the disk. Against 1 June, 31 May gives
        // false, while 1 June itself gives true, so equal dates do not protect the file.
        bool write;
    };
    const Case cases[] = {
        {"older archive file", path, date_of(2024, 5, 31), false},
        {"same date", path, date_of(2024, 6, 1), true},
        {"newer archive file", path, date_of(2024, 6, 2), true},
        {"archive file without a date", path, FileDate(), true},
        {"nothing on the disk", folder_ + "\\missing.dll", date_of(2000, 1, 1), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ask_overwrite_newer(c.path.c_str(), c.date, "shared"), c.write) << c.what;
}

} // namespace
