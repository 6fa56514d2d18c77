// The end of an installation as the user sees it, driven through a terminal:
// the two reports, the offer to view the log and its answers, the log shown by
// the pager, and the document viewer's temporary file.
#include "tests/common/console_text.h"
#include "wine_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <unistd.h>

using scenario::WineProcess;
using namespace std::chrono_literals;

namespace {

// Each test below starts this one program under Wine; its first argument picks what it does:
// finish, view-text, view-text-taken, view-text-no-temp or view-document.
const std::string PROBE = QV_COMPLETION_PROBE;

const std::string SUCCESS = "Installation has been completed successfully.\n";
const std::string PARTIAL = "Installation has been completed with partial success.   "
                           "The installation log is stored at:\r\n";
const std::string QUESTION = "\r\n\r\nDo you wish to view the log? ";
const std::string FINISHED = "[finished]\n";
// The same problem in two forms: as the log holds it, and as it goes on the command line. A bar in
// the argument stands for one line end, so the two bars come out as the two \r\n here.
const std::string PROBLEM = "Unable to copy file a.txt\r\n\r\n";
const std::string PROBLEM_ARGUMENT = "Unable to copy file a.txt||";
// Passed as the flags argument. With "0" a success leaves no log; with this value it writes a
// record whose body is Success.
const std::string ALWAYS_LOG = "0x40";

// A fresh installation directory below /tmp, removed with its log afterwards.
class InstallDirectory {
public:
    InstallDirectory()
    {
        // mkdtemp puts the name it made into this array, replacing the X's, so the array must be
        // writable and path_ is copied from it only after the call.
        char pattern[] = "/tmp/qv-completion-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        path_ = pattern;
    }
    ~InstallDirectory()
    {
        // rmdir removes only an empty directory, so the log has to go first. The result is ignored
        // because some tests end without a log. A test that leaves another file here would leave
        // the directory behind too.
        std::remove(log().c_str());
        rmdir(path_.c_str());
    }
    // As the installer names it: Z: and backslashes.
    std::string windows_path() const
    {
        // Wine's drive Z: is taken as the Linux root, so /tmp/qv-completion-abc123 becomes
        // Z:\tmp\qv-completion-abc123.
        std::string path = "Z:" + path_;
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }
    // The same file as log(), under the name the program prints; log() is the name the test itself
    // opens.
    std::string windows_log() const { return windows_path() + "\\Install.LOG"; }
    std::string log() const { return path_ + "/Install.LOG"; }
    bool log_exists() const { return access(log().c_str(), F_OK) == 0; }
    std::string log_content() const
    {
        // A log that does not exist reads as an empty string, which then fails the match against
        // record_pattern instead of stopping the test here.
        std::ifstream file(log(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};

std::vector<std::string> finish_arguments(const InstallDirectory& directory, const std::string& flags,
                                          bool report, bool automatic, const std::string& problems)
{
    // The order is fixed by position. Problems given as "-" mean none, and "3.1" must stay equal
    // to the product version that record_pattern expects.
    return {"finish", directory.windows_path(), flags, "0", report ? "1" : "0", automatic ? "1" : "0",
            problems, "3.1"};
}

// One record as the log holds it, with the date matched by pattern.
std::string record_pattern(const InstallDirectory& directory, const std::string& body)
{
    // Puts a backslash before each character with a meaning in a regular expression, so 3.1
    // becomes 3\.1. Without it the backslashes of the Windows path would be read as escapes.
    auto quoted = [](const std::string& text) {
        return std::regex_replace(text, std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)");
    };
    // The tests use regex_match, which must cover the whole log: a second record or a stray byte
    // fails. The date part accepts, for example, 6/1/2024 9:05:07a.
    return quoted("\r\nInstallation log for: Probe Product\r\nInstall date: ") +
           R"(\d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d\d:\d\d[ap])" +
           quoted("\r\nInstall type: New\r\nInstall location: " + directory.windows_path() +
                  "\r\nProduct version: 3.1\r\nInstaller version: 2.5\r\n\r\n" + body);
}

TEST(Completion, ASuccessIsReportedAndLeavesNoLog)
{
    InstallDirectory directory;
    int exit_code = -1;
    std::string output = scenario::run_to_end(PROBE, finish_arguments(directory, "0", true, false, "-"), &exit_code);
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(output, as_console_text(SUCCESS + FINISHED));
    EXPECT_FALSE(directory.log_exists());
}

TEST(Completion, ASuccessTheProductWantsLoggedIsRecordedAsSuccess)
{
    InstallDirectory directory;
    int exit_code = -1;
    std::string output =
        scenario::run_to_end(PROBE, finish_arguments(directory, ALWAYS_LOG, true, false, "-"), &exit_code);
    // The report is the same as for a success without a log: the path of the log is not mentioned.
    EXPECT_EQ(output, as_console_text(SUCCESS + FINISHED));
    EXPECT_TRUE(std::regex_match(directory.log_content(), std::regex(record_pattern(directory, "Success\r\n\r\n"))))
        << directory.log_content();
}

TEST(Completion, PartialSuccessOffersTheLogAndNoLeavesItUnshown)
{
    InstallDirectory directory;
    WineProcess probe(PROBE, finish_arguments(directory, "0", true, false, PROBLEM_ARGUMENT));
    const std::string asked = as_console_text(PARTIAL + directory.windows_log() + QUESTION);
    ASSERT_TRUE(probe.wait_for(asked)) << probe.output();
    // The question is already on the screen, so only a program still running shows that it waits
    // for the key.
    EXPECT_TRUE(probe.still_running_after(500ms)) << "the question did not wait for an answer";
    probe.reply("n");
    EXPECT_EQ(probe.wait_exit(), 0);
    // The single key n is echoed as the whole word No. Comparing the full output also proves that
    // no part of the log was printed.
    EXPECT_EQ(probe.output(), asked + as_console_text("No\n" + FINISHED));
    EXPECT_TRUE(std::regex_match(directory.log_content(), std::regex(record_pattern(directory, PROBLEM))))
        << directory.log_content();
}

TEST(Completion, YesShowsTheLogThroughThePagerAfterItWasWritten)
{
    InstallDirectory directory;
    WineProcess probe(PROBE, finish_arguments(directory, "0", true, false, PROBLEM_ARGUMENT));
    ASSERT_TRUE(probe.wait_for(as_console_text(QUESTION))) << probe.output();
    probe.reply("y");
    EXPECT_EQ(probe.wait_exit(), 0);
    // The log fits on one screen: the pager prints it as it is, the new record included.
    const std::string shown = directory.log_content();
    // Checked before the output is compared: with an empty log, the comparison below would pass
    // even if the pager had shown nothing.
    EXPECT_TRUE(std::regex_match(shown, std::regex(record_pattern(directory, PROBLEM)))) << shown;
    // The log goes in as its raw bytes, while the texts around it pass through as_console_text.
    EXPECT_EQ(probe.output(),
              as_console_text(PARTIAL + directory.windows_log() + QUESTION + "Yes\n") + shown +
                  as_console_text(FINISHED));
}

TEST(Completion, InAutomaticModeThePathEndsTheReportAndNothingIsAsked)
{
    InstallDirectory directory;
    int exit_code = -1;
    std::string output =
        scenario::run_to_end(PROBE, finish_arguments(directory, "0", true, true, PROBLEM_ARGUMENT), &exit_code);
    EXPECT_EQ(exit_code, 0);
    // The line breaks after the path belong to QUESTION. Without the question, [finished] follows
    // Install.LOG directly on the same line.
    EXPECT_EQ(output, as_console_text(PARTIAL + directory.windows_log() + FINISHED));
    EXPECT_TRUE(directory.log_exists());
}

TEST(Completion, WithoutTheReportNothingIsPrintedButTheProblemsAreLogged)
{
    InstallDirectory directory;
    int exit_code = -1;
    // Automatic is off here, so it is the missing report alone that suppresses the question. The
    // problem still reaches the log.
    std::string output =
        scenario::run_to_end(PROBE, finish_arguments(directory, "0", false, false, PROBLEM_ARGUMENT), &exit_code);
    EXPECT_EQ(output, as_console_text(FINISHED));
    EXPECT_TRUE(std::regex_match(directory.log_content(), std::regex(record_pattern(directory, PROBLEM))));
}

TEST(Completion, ALogThatCannotBeWrittenIsReportedAndNotShown)
{
    // The directory does not exist, so the log cannot be created; the answer
    // yes is then not acted on.
    const std::string missing = "Z:\\tmp\\qv-completion-no-such-folder";
    const std::string log = missing + "\\Install.LOG";
    // The arguments are spelled out because finish_arguments needs an InstallDirectory, whose
    // constructor would create the folder that has to be missing.
    WineProcess probe(PROBE, {"finish", missing, "0", "0", "1", "0", PROBLEM_ARGUMENT, "3.1"});
    ASSERT_TRUE(probe.wait_for(as_console_text(QUESTION))) << probe.output();
    probe.reply("y");
    EXPECT_EQ(probe.wait_exit(), 0);
    // The partial report and the question come before the failure message, so the user is offered
    // a log that then turns out not to exist.
    EXPECT_EQ(probe.output(), as_console_text(PARTIAL + log + QUESTION + "Yes\n" +
                                              "Unable to append to the installation log file:\r\n" + log +
                                              "\r\n\n" + FINISHED));
}

// ---------------------------------------------------------------- document viewer

TEST(DocumentViewer, TheTextIsShownAndItsTemporaryFileRemoved)
{
    int exit_code = -1;
    std::string output =
        scenario::run_to_end(PROBE, {"view-text", "QvLicense.TXT", "First line|Second line|"}, &exit_code);
    EXPECT_EQ(exit_code, 0);
    // Each bar of the argument appears as \r\n. The document's text is compared as it stands; only
    // the probe's own closing line is converted.
    EXPECT_EQ(output, "First line\r\nSecond line\r\n" + as_console_text("[left 0]\n"));
}

TEST(DocumentViewer, AFileOfTheSameNameInTheTemporaryDirectoryIsLeftAlone)
{
    int exit_code = -1;
    std::string output =
        scenario::run_to_end(PROBE, {"view-text-taken", "QvReadme.TXT", "The read-me|"}, &exit_code);
    EXPECT_EQ(exit_code, 0);
    // The text is shown from another name; the file that was there keeps its
    // content, and nothing of ours stays behind.
    EXPECT_EQ(output, "The read-me\r\n" + as_console_text("[kept 1]\n[left 0]\n"));
}

TEST(DocumentViewer, ATemporaryFileThatCannotBeWrittenIsReported)
{
    int exit_code = -1;
    std::string output =
        scenario::run_to_end(PROBE, {"view-text-no-temp", "QvLicense.TXT", "text|"}, &exit_code);
    EXPECT_EQ(exit_code, 0);
    // The document's text is absent from the output, and [done] shows that control came back to
    // the probe after the message.
    EXPECT_EQ(output, as_console_text("Unable to create file 'C:\\qv-no-such-folder\\QvLicense.TXT'\r\n\n[done]\n"));
}

TEST(DocumentViewer, AMissingDocumentShowsAndPrintsNothing)
{
    int exit_code = -1;
    std::string output =
        scenario::run_to_end(PROBE, {"view-document", "Z:\\tmp\\qv-completion-none\\none.txt"}, &exit_code);
    EXPECT_EQ(exit_code, 0);
    // Unlike a temporary file that cannot be created, a document that is not there brings no
    // message, and the exit code stays 0.
    EXPECT_EQ(output, as_console_text("[done]\n"));
}

} // namespace
