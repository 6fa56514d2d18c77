// The batch file's text and its command line; the list of installed files.
#include "product/batch_text.h"
#include "product/installed_files.h"
#include "system/path_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BatchFileText, LineEndsBecomeCrLfAndPauseLinesGoOnlyWhenAsked)
{
    struct Case {
        const char* script;
        bool drop_pause_lines;
        const char* file;
    };
    const Case cases[] = {
        // Kept as written: CR removed, LF made CR LF, no line end added at the end.
        {"echo a\ncopy x y", false, "@echo off\r\necho a\r\ncopy x y"},
        {"echo a\r\ncopy x y\r\n", false, "@echo off\r\necho a\r\ncopy x y\r\n"},
        {"a\rb", false, "@echo off\r\nab"},
        {"a\n\rb", false, "@echo off\r\na\r\nb"},
        {"pause\nPAUSE\r\n @pause", false, "@echo off\r\npause\r\nPAUSE\r\n @pause"},
        {"\n\n", false, "@echo off\r\n\r\n\r\n"},
        // Rebuilt line by line: every kept line ends, any line end counts once.
        {"echo a\ncopy x y", true, "@echo off\r\necho a\r\ncopy x y\r\n"},
        {"a\rb", true, "@echo off\r\na\r\nb\r\n"},
        {"a\n\rb\r\nc", true, "@echo off\r\na\r\nb\r\nc\r\n"},
        {"pause", true, "@echo off\r\n"},
        {"PAUSE\r\npause\nPause", true, "@echo off\r\n"},
        {"echo 1\n  pause\t\npause  \n@pause\n @ Pause \n@\tPAUSE\necho 2", true,
         "@echo off\r\necho 1\r\necho 2\r\n"},
        {"pause >nul\necho PAUSE\n@@pause\npauses\npau se\nrem pause", true,
         "@echo off\r\npause >nul\r\necho PAUSE\r\n@@pause\r\npauses\r\npau se\r\nrem pause\r\n"},
        // Empty lines stay; the lines kept are copied as they were, blanks included.
        {"a\n\npause\n\n  b  ", true, "@echo off\r\na\r\n\r\n\r\n  b  \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + (c.drop_pause_lines ? " (automatic)" : ""));
        EXPECT_STREQ(batch_file_text(c.script, c.drop_pause_lines).c_str(), c.file);
    }
}

TEST(BatchFileText, TheCallersScriptStaysAsItWas)
{
    String script("echo a\npause\r\n");
    batch_file_text(script, true);
    batch_file_text(script, false);
    EXPECT_STREQ(script.c_str(), "echo a\npause\r\n");
}

TEST(BatchCommandLine, ThreeQuotedArgumentsAndTheDriveWhenThereIsOne)
{
    struct Case {
        const char* directory;
        const char* argument;
        const char* line;
    };
    const Case cases[] = {
        {"D:\\App", "C:\\Shared", "\"D:\\App\\ZMITBF.BAT\" \"D:\\App\" \"C:\\Shared\" D:"},
        {"d:\\App", "", "\"d:\\App\\ZMITBF.BAT\" \"d:\\App\" \"\" D:"},
        {"C:\\", "", "\"C:\\ZMITBF.BAT\" \"C:\\\" \"\" C:"},
        {"\\\\server\\share\\App", "x", "\"\\\\server\\share\\App\\ZMITBF.BAT\" \"\\\\server\\share\\App\" \"x\" "},
        {"1:\\App", "", "\"1:\\App\\ZMITBF.BAT\" \"1:\\App\" \"\" "},
        {"", "", "\"ZMITBF.BAT\" \"\" \"\" "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        String batch = join_path(c.directory, BATCH_FILE_NAME);
        EXPECT_STREQ(batch_command_line(batch.c_str(), c.directory, c.argument).c_str(), c.line);
    }
}

TEST(SelfRemovalBatch, DeletesTheProgramUntilGoneThenItsFolderThenItself)
{
    EXPECT_STREQ(self_removal_batch_text("C:\\Apps\\Tool\\Uninstall.EXE").c_str(),
                 ":Repeat\r\n"
                 "del \"C:\\Apps\\Tool\\Uninstall.EXE\"\r\n"
                 "if exist \"C:\\Apps\\Tool\\Uninstall.EXE\" goto Repeat\r\n"
                 "rd \"C:\\Apps\\Tool\"\r\n"
                 "del \"c:\\delunins.bat\"");
    // At a drive root the folder keeps its backslash.
    EXPECT_STREQ(self_removal_batch_text("C:\\Uninstall.EXE").c_str(),
                 ":Repeat\r\ndel \"C:\\Uninstall.EXE\"\r\nif exist \"C:\\Uninstall.EXE\" goto Repeat\r\n"
                 "rd \"C:\\\"\r\ndel \"c:\\delunins.bat\"");
}

// The folders above the program's that the installation made go after it (rd
// leaves them when something else is in them); a drive root is never named,
// however many folders the count claims.
TEST(SelfRemovalBatch, RemovesTheFoldersAboveThatTheInstallationMade)
{
    const char* head = ":Repeat\r\ndel \"C:\\Makers\\Maker\\Tool\\Uninstall.EXE\"\r\n"
                       "if exist \"C:\\Makers\\Maker\\Tool\\Uninstall.EXE\" goto Repeat\r\n"
                       "rd \"C:\\Makers\\Maker\\Tool\"\r\n";
    const struct {
        int folders_above;
        std::string removals;
    } cases[] = {
        {0, ""},
        {1, "rd \"C:\\Makers\\Maker\"\r\n"},
        {2, "rd \"C:\\Makers\\Maker\"\r\nrd \"C:\\Makers\"\r\n"},
        {50, "rd \"C:\\Makers\\Maker\"\r\nrd \"C:\\Makers\"\r\n"},
        {-3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folders_above);
        EXPECT_EQ(std::string(self_removal_batch_text("C:\\Makers\\Maker\\Tool\\Uninstall.EXE", c.folders_above).c_str()),
                  head + c.removals + "del \"c:\\delunins.bat\"");
    }
}

TEST(InstalledFileList, EachPathIsOneCrLfLineInOrderOfRecording)
{
    clear_installed_file_list();
    record_installed_path("C:\\App\\a.exe");
    record_installed_path("");
    record_installed_path(nullptr);
    record_installed_path("C:\\App\\sub\\b.dll");
    record_installed_path("C:\\App\\a.exe");
    record_installed_path("C:\\Menu\\App.lnk");
    EXPECT_STREQ(installed_file_list_text(),
                 "C:\\App\\a.exe\r\nC:\\App\\sub\\b.dll\r\nC:\\App\\a.exe\r\nC:\\Menu\\App.lnk\r\n");
    clear_installed_file_list();
}

} // namespace
