// The uninstall mode as a user meets it: the bare program copied as
// Uninstall.EXE into a folder of its own and started under Wine with /u:,
// driven through a terminal. The product is registered through reg.exe from a
// .reg file, and what is left is read back through reg.exe and the files.
#include "installed_files.h"
#include "sample_product.h"
#include "setup_texts.h"
#include "tests/common/console_text.h"
#include "wine_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

using namespace scenario;
using namespace std::chrono_literals;

namespace {

const std::string SETUP = QV_SETUP_EXE;
const std::string UNINSTALL_KEYS = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// A folder below /tmp, removed with whatever is left in it.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/qv-uninstall-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        path_ = pattern;
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path(const std::string& name = "") const { return name.empty() ? path_ : path_ + "/" + name; }
    // As the program names it: Z: and backslashes.
    std::string windows_path(const std::string& name = "") const
    {
        std::string path = "Z:" + this->path(name);
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }
    void write(const std::string& name, const std::string& bytes) const { write_file(path(name), bytes); }

private:
    std::string path_;
};

// A folder that holds Uninstall.EXE, a copy of the bare program.
class UninstallerFolder : public TempFolder {
public:
    UninstallerFolder() { std::filesystem::copy_file(SETUP, program()); }
    std::string program() const { return path("Uninstall.EXE"); }
};

// Waits up to 30 seconds for the path to disappear.
bool gone_within_bound(const std::string& path)
{
    for (int waited = 0; waited < 300 && path_exists(path); ++waited)
        std::this_thread::sleep_for(100ms);
    return !path_exists(path);
}

TEST(Uninstaller, AnUnknownProductIsNamedAndTheUninstallerStays)
{
    UninstallerFolder folder;
    const std::string unknown = "No product named 'Unknown' is installed.\n";
    EXPECT_EQ(run_until_key_wait(folder.program(), {"/u:Unknown"}),
              as_console_text(UNINSTALLER_BANNER + unknown + "Press any key to exit.\n"));
    int exit_code = 0;
    EXPECT_EQ(run_to_end(folder.program(), {"/a", "/u:Unknown"}, &exit_code),
              as_console_text(UNINSTALLER_BANNER + unknown));
    EXPECT_EQ(exit_code, 1);
    EXPECT_TRUE(path_exists(folder.program()));
}

TEST(Uninstaller, WithoutAProductNameItExplainsItself)
{
    UninstallerFolder folder;
    EXPECT_EQ(run_until_key_wait(folder.program(), {"/u"}),
              as_console_text(fatal_frame("Product name required" + USAGE_TEXT)));
    EXPECT_EQ(run_until_key_wait(folder.program(), {}),
              as_console_text(INSTALLER_BANNER + fatal_frame(NO_ARCHIVE_MESSAGE)));
}

// Every question answered Yes but one, for a font that then stays installed;
// the uninstaller, its folder and the self-removal batch disappear after the
// last key.
TEST(Uninstaller, AnInteractiveRemovalAsksThenRemovesTheProductAndItself)
{
    UninstallerFolder folder;
    TempFolder registration;
    const std::string product = "QV Scenario " + std::to_string(getpid());
    const std::string file = folder.windows_path("a.txt");
    const std::string shared = folder.windows_path("Shared");
    const std::string shared_file = shared + "\\s1.dll";
    folder.write("a.txt", "a");
    folder.write("Uninstall.DAT", file + "\r\n");
    std::filesystem::create_directory(folder.path("Shared"));
    folder.write("Shared/s1.dll", "1");
    const std::string kept_font = linux_path("C:\\windows\\Fonts\\qv_scenario_kept_" + std::to_string(getpid()) + ".ttf");
    write_file(kept_font, "kept");
    // FLAG_ASK_PER_FONT. The first font's file is missing, so it counts as removed.
    registration.write("product.reg",
                       "REGEDIT4\r\n\r\n[" + UNINSTALL_KEYS + product + "]\r\n" +
                           "\"InstallLocation\"=" + reg_text(folder.windows_path()) + "\r\n" +
                           "\"ProductFlags\"=dword:00000010\r\n" +
                           "\"SharedPath\"=" + reg_text(shared) + "\r\n" +
                           "\"SharedFiles\"=" + reg_text("\"s1.dll\"") + "\r\n" +
                           "\"ProductFonts\"=" +
                           reg_text("\"QV Scenario Font\" \"qv_scenario_missing.ttf\" \"QV Kept Font\" \"" +
                                    std::filesystem::path(kept_font).filename().string() + "\" ") +
                           "\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs]\r\n" +
                           reg_text(shared_file) + "=dword:00000001\r\n");
    ASSERT_EQ(reg_command("import \"" + registration.windows_path("product.reg") + "\""), 0);

    WineProcess uninstaller(folder.program(), {"/u:" + product});
    const std::vector<std::pair<std::string, std::string>> answers = {
        {"Do you wish to proceed? (Y/N) ", "y"},
        {"Do you want to delete the font 'QV Scenario Font'? (Y/N) ", "y"},
        {"Do you want to delete the font 'QV Kept Font'? (Y/N) ", "n"},
        {"Do you want to delete this file? (Y/N) ", "y"},
        {"Press any key to exit.", "x"}};
    for (const auto& [prompt, key] : answers) {
        ASSERT_TRUE(uninstaller.wait_for(prompt)) << uninstaller.output();
        uninstaller.reply(key);
    }
    EXPECT_EQ(uninstaller.wait_exit(), 1);
    EXPECT_EQ(uninstaller.output(),
              as_console_text(UNINSTALLER_BANNER + "\r\nThis will uninstall " + product +
                              ".\r\n\r\nDo you wish to proceed? (Y/N) Yes\n\n"
                              "\r\nDo you want to delete the font 'QV Scenario Font'? (Y/N) Yes\n"
                              "Deleted font QV Scenario Font\r\n"
                              "\r\nDo you want to delete the font 'QV Kept Font'? (Y/N) No\n"
                              "Deleted " + file + "\r\n"
                              "\r\nThe following shared file is no longer used:\r\n" + shared_file +
                              "\r\nDo you want to delete this file? (Y/N) Yes\n"
                              "Deleted " + shared_file + "\r\n"
                              "\n"
                              "Removed " + shared + "\r\n" +
                              product + " has successfully been uninstalled.\r\n"
                              "Press any key to exit.\n"));
    EXPECT_TRUE(gone_within_bound(folder.program()));
    EXPECT_TRUE(gone_within_bound(folder.path()));
    EXPECT_TRUE(gone_within_bound(linux_path("C:\\delunins.bat")));
    EXPECT_EQ(reg_export(UNINSTALL_KEYS + product), "");
    EXPECT_EQ(shared_count(shared_file), -1);
    EXPECT_TRUE(path_exists(kept_font));
    std::filesystem::remove(kept_font);
    reg_command("delete \"" + UNINSTALL_KEYS + product + "\" /f");
}

} // namespace
