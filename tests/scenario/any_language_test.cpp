// A product whose name, maker, folders, files, shortcut labels, texts and
// batches hold é, ß, Ж and 日本: installed and removed by its real name, the
// uninstaller deleting itself from a folder so named, nothing left behind.
#include "installed_files.h"
#include "sample_product.h"
#include "tests/common/console_text.h"
#include "wine_process.h"

#include <gtest/gtest.h>

#include <string>

using namespace scenario;

namespace {

const std::string NAME = "Scn Café Über Straße Жук 日本";
const std::string MAKER = "Scn Müller GmbH";
const std::string DIR = program_files() + "\\" + NAME;
const std::string FILE_NAME = "Grüße_Жук_日本.txt";
const std::string LABEL = "Scn Grüße Жук 日本";
const std::string DESKTOP_LINK = "C:\\users\\root\\Desktop\\" + LABEL + ".LNK";

TEST(AnyLanguage, AProductNamedInManyLanguagesInstallsAndGoesByItsName)
{
    ProductFolder folder;
    folder.write(FILE_NAME, "Grüße aus 日本\r\n");
    // A batch line of the program's own characters is written in the code page the
    // interpreter reads (é, ü and ß have a place there); Ж and 日本 come as %1.
    std::string setup = folder.build(
        "[product]\nname = \"" + NAME + "\"\npublisher = \"" + MAKER + "\"\nversion = \"1.0\"\n"
        "[flags]\nuninstallable = true\nautomatic_uninstall = true\n"
        "[texts]\nwelcome = \"Willkommen – <product> – Жук 日本\"\n"
        "[scripts]\npost_install = \"echo Grüße> \\\"%~1\\\\Café.txt\\\"\\r\\n\"\n"
        "pre_uninstall = \"del \\\"%~1\\\\Café.txt\\\"\\r\\n\"\n"
        "[[file]]\nsource = \"" + FILE_NAME + "\"\ndestination = \"Docs Ж\\\\" + FILE_NAME + "\"\n"
        "desktop = true\nlabel = \"" + LABEL + "\"\n");

    WineProcess installation(setup, {});
    ASSERT_TRUE(installation.wait_for(as_console_text("Willkommen – " + NAME + " – Жук 日本\n")))
        << installation.output();
    installation.reply("y");
    ASSERT_TRUE(installation.wait_for("Installation has been completed successfully.")) << installation.output();
    ASSERT_TRUE(installation.wait_for("Press any key to exit this installation program.")) << installation.output();
    installation.reply("x");
    EXPECT_EQ(installation.wait_exit(), 1);
    EXPECT_NE(installation.output().find(as_console_text("\r\nDocs Ж\\" + FILE_NAME + " -> " + DIR + "\\Docs Ж\\" +
                                                         FILE_NAME)),
              std::string::npos)
        << installation.output();

    // The names on the disk, the batch's file, the shortcut, the registry values.
    EXPECT_EQ(read_file(linux_path(DIR + "\\Docs Ж\\" + FILE_NAME)), "Grüße aus 日本\r\n");
    EXPECT_TRUE(path_exists(linux_path(DIR + "\\Café.txt")));
    EXPECT_TRUE(path_exists(linux_path(DESKTOP_LINK)));
    EXPECT_TRUE(path_exists(linux_path(DIR + "\\Uninstall " + NAME + ".LNK")));
    const std::string key = reg_export("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + NAME);
    EXPECT_EQ(reg_value_line(key, "DisplayName"), "\"DisplayName\"=" + reg_text(NAME)) << key;
    EXPECT_EQ(reg_value_line(key, "Publisher"), "\"Publisher\"=" + reg_text(MAKER)) << key;
    EXPECT_EQ(reg_value_line(key, "InstallLocation"), "\"InstallLocation\"=" + reg_text(DIR)) << key;
    EXPECT_EQ(reg_value_line(key, "QuietUninstallString"),
              "\"QuietUninstallString\"=" + reg_text("\"" + DIR + "\\Uninstall.EXE\" /a /u:\"" + NAME + "\""))
        << key;

    // Removed by its real name; the uninstaller then deletes itself and its folder.
    int exit_code = 0;
    std::string output = run_to_end(linux_path(DIR + "\\Uninstall.EXE"), {"/u:" + NAME}, &exit_code);
    EXPECT_NE(output.find(as_console_text("Deleted " + DIR + "\\Docs Ж\\" + FILE_NAME + "\r\n")), std::string::npos)
        << output;
    EXPECT_NE(output.find(as_console_text(NAME + " has successfully been uninstalled.\r\n")), std::string::npos)
        << output;
    EXPECT_TRUE(wait_until_gone(linux_path(DIR)));
    EXPECT_TRUE(wait_until_gone(linux_path("C:\\delunins.bat")));
    EXPECT_FALSE(path_exists(linux_path(DESKTOP_LINK)));
    EXPECT_FALSE(path_exists(linux_path(common_files() + "\\" + MAKER)));
    EXPECT_EQ(reg_export("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + NAME), "");
    remove_tree(linux_path(DIR));
    remove_tree(linux_path(DESKTOP_LINK));
}

} // namespace
