// The installation log record and the local time it carries, checked in-process
// on real files; what the end of an installation prints and asks is driven
// through a terminal by the scenario tests (completion_probe).
#include "archive/archive_header.h"
#include "installer/completion.h"
#include "installer/local_date_time.h"
#include "product/program_state.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

std::string now_text()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return date_time_text(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond).c_str();
}

TEST(LocalDateTime, IsTheLocalTimeNotTheUniversalOne)
{
    // The tests run in a zone 5:30 away from UTC, so the two texts always differ.
    std::string before = now_text();
    std::string text = local_date_time_text().c_str();
    std::string after = now_text();
    EXPECT_TRUE(text == before || text == after) << text << " between " << before << " and " << after;
    SYSTEMTIME universal;
    GetSystemTime(&universal);
    EXPECT_NE(text, date_time_text(universal.wYear, universal.wMonth, universal.wDay, universal.wHour,
                                   universal.wMinute, universal.wSecond)
                        .c_str());
}

class InstallLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = create_scratch_folder("qv_completion_test");
        ASSERT_FALSE(folder_.empty());
        product_name = "Test Product";
        automatic_mode = false;
    }
    void TearDown() override
    {
        if (!folder_.empty())
            raw_remove_tree(folder_);
    }

    std::string log_path() const { return folder_ + "\\Install.LOG"; }

    bool log_exists() const { return GetFileAttributesA(log_path().c_str()) != INVALID_FILE_ATTRIBUTES; }

    // The log's bytes with each date replaced by DATE, once it has the right form.
    std::string log_with_dates_replaced()
    {
        std::ifstream file(log_path(), std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::regex date("Install date: ([^\r]*)\r\n");
        std::string result;
        std::sregex_iterator end;
        size_t copied = 0;
        for (std::sregex_iterator match(content.begin(), content.end(), date); match != end; ++match) {
            std::string text = (*match)[1];
            EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d\d:\d\d[ap])")))
                << text;
            result += content.substr(copied, match->position() - copied) + "Install date: DATE\r\n";
            copied = match->position() + match->length();
        }
        return result + content.substr(copied);
    }

    std::string head(bool reinstall, const std::string& version)
    {
        return "\r\nInstallation log for: Test Product\r\n"
               "Install date: DATE\r\n"
               "Install type: " +
               std::string(reinstall ? "Reinstall" : "New") +
               "\r\n"
               "Install location: " +
               folder_ +
               "\r\n"
               "Product version: " +
               version +
               "\r\n"
               "Installer version: 2.5\r\n"
               "\r\n";
    }

    std::string folder_;
};

TEST_F(InstallLog, RecordsAreAppendedOldestFirstWithTheirInstallType)
{
    const char first[] = "Unable to copy file a.txt\r\n\r\n";
    const char second[] = "The previous installation could not be uninstalled.\r\n\r\n";
    finish_installation(first, folder_.c_str(), 0, false /*reinstall*/, false /*report*/, "1.0");
    finish_installation(second, folder_.c_str(), 0, true /*reinstall*/, false /*report*/, "1.1 beta");
    EXPECT_EQ(log_with_dates_replaced(), head(false, "1.0") + first + head(true, "1.1 beta") + second);
}

TEST_F(InstallLog, ASuccessWritesNoLogUnlessTheProductAsksForOne)
{
    finish_installation("", folder_.c_str(), ~FLAG_ALWAYS_LOG, false, false, "1.0");
    EXPECT_FALSE(log_exists());
    // Without the report there is no "Success" line to record: the body is empty.
    finish_installation("", folder_.c_str(), FLAG_ALWAYS_LOG, false, false, "1.0");
    EXPECT_EQ(log_with_dates_replaced(), head(false, "1.0"));
}

TEST_F(InstallLog, AProblemTextIsWrittenAsItIsNotAsAFormat)
{
    const char problems[] = "Unable to copy file 100%s %d.txt\r\n\r\n";
    finish_installation(problems, folder_.c_str(), 0, false, false, "%s");
    EXPECT_EQ(log_with_dates_replaced(), head(false, "%s") + problems);
}

} // namespace
