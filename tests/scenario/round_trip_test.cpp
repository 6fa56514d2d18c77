// Install, then remove through the installed Uninstall.EXE: afterwards the
// prefix holds nothing of the product that it did not hold before. The sample
// product has every kind of entry (normal files in subfolders, a startup
// shortcut, a shared library, a font, shortcuts of each kind, a product key
// two levels deep below its maker, all five batches).
#include "installed_files.h"
#include "sample_product.h"
#include "tests/common/console_text.h"
#include "wine_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace scenario;
using namespace std::chrono_literals;

namespace {

// Everything in the prefix that names the product, its maker or its font: the
// files and folders of drive C: (links followed, so the desktop too) and the
// lines of the machine's and the user's Software keys as reg.exe exports them.
// Other tests change the prefix meanwhile; what they do never names this product.
std::vector<std::string> traces_of(const SampleProduct& p)
{
    auto names_product = [&p](const std::string& text) {
        return text.find(p.name) != std::string::npos || text.find(p.maker) != std::string::npos ||
               text.find(p.font_file) != std::string::npos;
    };
    std::vector<std::string> traces = drive_c_paths_naming({p.name, p.maker, p.font_file});
    for (const char* key : {"HKLM\\Software", "HKCU\\Software"}) {
        std::istringstream exported(reg_export(key));
        for (std::string line; std::getline(exported, line);)
            if (names_product(line))
                traces.push_back(std::string(key) + ": " + line);
    }
    return traces;
}

// What remains once the uninstaller has deleted itself: the same as before.
void expect_left_as_before(const SampleProduct& product, const std::vector<std::string>& before)
{
    EXPECT_TRUE(wait_until_gone(linux_path(product.install_dir())));
    EXPECT_TRUE(wait_until_gone(linux_path("C:\\delunins.bat")));
    EXPECT_FALSE(path_exists(linux_path("C:\\ZMITBF.BAT")));
    EXPECT_EQ(traces_of(product), before);
}

TEST(RoundTrip, AutomaticRemovalLeavesThePrefixAsBefore)
{
    SampleProduct product("round-trip-auto");
    const std::vector<std::string> before = traces_of(product);
    install_automatically(product);
    if (HasFatalFailure())
        return;
    // The traces do show an installation: its folder, its values, its font.
    const std::vector<std::string> installed = traces_of(product);
    for (const std::string& expected : std::vector<std::string>{"Uninstall.EXE", "HKLM\\Software: \"InstallLocation\"",
                                        "HKCU\\Software: [HKEY_CURRENT_USER\\Software\\" + product.maker, ".ttf"}) {
        bool seen = false;
        for (const std::string& trace : installed)
            seen = seen || trace.find(expected) != std::string::npos;
        EXPECT_TRUE(seen) << expected;
    }

    // The product wrote settings of its own below its key, as products do: they
    // go with the key.
    for (bool current_user : {false, true})
        ASSERT_EQ(reg_command("add \"" + product.product_key(current_user) + "\\Window\\Recent\" /v File /d notes.txt /f"),
                  0);

    const std::string uninstaller = linux_path(product.install_dir() + "\\Uninstall.EXE");
    int exit_code = 0;
    std::string output = run_to_end(uninstaller, {"/a", "/u:" + product.name}, &exit_code);
    EXPECT_EQ(exit_code, 1);
    // The batches write to the pipe themselves, untranslated.
    EXPECT_NE(output.find("pre-uninstall [\"" + product.install_dir() + "\"]\r\n"), std::string::npos) << output;
    EXPECT_NE(output.find("post-uninstall [\"C:\\\"]\r\n"), std::string::npos) << output;
    EXPECT_NE(output.find(as_console_text("Deleted font " + product.name + " Sans\r\n")), std::string::npos)
        << output;
    EXPECT_NE(output.find(as_console_text("Deleted " + product.shared_file() + "\r\n")), std::string::npos)
        << output;
    const std::string success = as_console_text(product.name + " has successfully been uninstalled.\r\n");
    EXPECT_EQ(output.substr(output.size() - std::min(output.size(), success.size())), success) << output;
    expect_left_as_before(product, before);
}

TEST(RoundTrip, InteractiveRemovalLeavesThePrefixAsBefore)
{
    SampleProduct product("round-trip-ask");
    const std::vector<std::string> before = traces_of(product);
    install_automatically(product);
    if (HasFatalFailure())
        return;

    WineProcess uninstaller(linux_path(product.install_dir() + "\\Uninstall.EXE"), {"/u:" + product.name});
    for (const std::string& prompt :
         {"This will uninstall " + product.name + ".\r\r\n\r\r\nDo you wish to proceed? (Y/N) ",
          "\r\r\nThe following shared file is no longer used:\r\r\n" + product.shared_file() +
              "\r\r\nDo you want to delete this file? (Y/N) ",
          product.name + " has successfully been uninstalled.\r\r\nPress any key to exit.\r\n"}) {
        ASSERT_TRUE(uninstaller.wait_for(prompt)) << uninstaller.output();
        uninstaller.reply("y");
    }
    EXPECT_EQ(uninstaller.wait_exit(), 1);
    expect_left_as_before(product, before);
}

// Installed two folders deep below a maker's folder and a folder of the user's
// own that the installation made: the removal takes the folders it made, and
// leaves one that was there before.
TEST(RoundTrip, TheFoldersAboveThatTheInstallationMadeGoWithIt)
{
    for (bool folder_was_there : {false, true}) {
        SCOPED_TRACE(folder_was_there ? "the user's folder was there" : "every folder made");
        SampleProduct product(folder_was_there ? "round-trip-kept" : "round-trip-made");
        const std::string users = "C:\\Apps of " + product.maker;
        const std::string directory = users + "\\" + product.maker + "\\" + product.name;
        if (folder_was_there)
            std::filesystem::create_directories(linux_path(users));
        const std::vector<std::string> before = traces_of(product);

        int exit_code = 0;
        std::string output = run_to_end(product.build(), {"/a", "/d:" + directory}, &exit_code);
        ASSERT_NE(output.find("Installation has been completed successfully."), std::string::npos) << output;
        output = run_to_end(linux_path(directory + "\\Uninstall.EXE"), {"/a", "/u:" + product.name}, &exit_code);
        EXPECT_NE(output.find(as_console_text(product.name + " has successfully been uninstalled.")), std::string::npos)
            << output;
        EXPECT_TRUE(wait_until_gone(linux_path(directory)));
        EXPECT_TRUE(wait_until_gone(linux_path("C:\\delunins.bat")));
        EXPECT_EQ(traces_of(product), before);
        EXPECT_EQ(path_exists(linux_path(users)), folder_was_there);
        std::filesystem::remove(linux_path(users));
    }
}

// A damaged installer is found out before anything is made: no batch has run,
// no folder, file, key or shortcut is there, and the welcome was never shown.
TEST(RoundTrip, ADamagedInstallerLeavesThePrefixAsBefore)
{
    struct Case {
        const char* tag;
        bool compressed;
        std::vector<std::string> arguments;
        const char* ending; // what the fatal frame says
    };
    const Case cases[] = {
        {"damaged-stored", false, {"/a"}, "Error code: 100"},
        {"damaged-asking", false, {}, "Error code: 100"},
        // The middle of a compressed data area: a token or a content byte.
        {"damaged-compressed", true, {"/a"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        SampleProduct product(c.tag);
        SampleOptions options;
        options.compressed = c.compressed;
        std::string setup = product.build(options);
        std::string bytes = read_file(setup);
        if (c.compressed) {
            const size_t archive = u32_at(bytes, bytes.size() - 4);
            const size_t data = archive + 12 + u32_at(bytes, archive + 4);
            bytes[data + (bytes.size() - 4 - data) / 2] ^= 0x55;
        } else {
            size_t at = bytes.find("Notes of " + product.name);
            ASSERT_NE(at, std::string::npos);
            bytes[at] = 'n';
        }
        write_file(setup, bytes);
        const std::vector<std::string> before = traces_of(product);

        WineProcess installation(setup, c.arguments);
        ASSERT_TRUE(installation.wait_for("Press any key to exit.")) << installation.output();
        installation.reply("x");
        EXPECT_EQ(installation.wait_exit(), 1);
        const std::string output = installation.output();
        if (c.ending) {
            EXPECT_NE(output.find(c.ending), std::string::npos) << output;
        }
        EXPECT_EQ(output.find("Welcome to"), std::string::npos) << output;
        EXPECT_EQ(output.find("Extracting files"), std::string::npos) << output;
        EXPECT_EQ(traces_of(product), before);
        EXPECT_FALSE(path_exists(linux_path(product.install_dir())));
    }
}

} // namespace
