// Removals that meet what the installation recorded from a hostile or merely
// large product: a font label full of quotes, a font two products share, the
// key of an installation that failed, a product of thousands of files. A
// canary outside every product must survive each of them.
#include "installed_files.h"
#include "sample_product.h"
#include "tests/common/console_text.h"
#include "wine_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace scenario;
using namespace std::chrono_literals;

namespace {

const std::string FONTS_KEY = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// A file outside every product, which no removal may touch.
class Canary {
public:
    explicit Canary(const std::string& windows_path) : path_(linux_path(windows_path))
    {
        write_file(path_, "canary");
    }
    ~Canary() { remove_tree(path_); }
    Canary(const Canary&) = delete;
    Canary& operator=(const Canary&) = delete;

    bool alive() const { return path_exists(path_) && read_file(path_) == "canary"; }

private:
    std::string path_;
};

// Removes the product through its installed Uninstall.EXE with /a; the output.
std::string remove_automatically(const SampleProduct& product, const std::string& working_dir = "")
{
    WineProcess process(linux_path(product.install_dir() + "\\Uninstall.EXE"), {"/a", "/u:" + product.name},
                        working_dir);
    EXPECT_EQ(process.wait_exit(), 1);
    return process.output();
}

std::string success_line(const std::string& name)
{
    return as_console_text(name + " has successfully been uninstalled.\r\n");
}

void font_entry(std::string& manifest, const std::string& file, const std::string& label)
{
    manifest += "[[file]]\nsource = \"font.ttf\"\ndestination = \"" + file + "\"\ntype = \"font\"\nlabel = \"" +
                label + "\"\ndate = \"2024-06-01 12:00:00\"\n";
}

TEST(HostileRemoval, FontLabelsWithQuotesRemoveExactlyTheirFonts)
{
    SampleProduct product("font-quotes");
    Canary canary("C:\\canary-font-quotes.txt");
    // A label that would close its quotes early and name a file of its own, and an honest one with quotes.
    const std::string injected = "Qv Inj\" \"..\\..\\canary-font-quotes.txt\" \"Qv Inj2";
    const std::string honest = "Qv \"Bold\" Sans";
    const std::string files[] = {"scn-font-quotes-a.ttf", "scn-font-quotes-b.ttf"};
    // The builder is asked for a placeholder of the same length, patched in afterwards.
    const std::string placeholder(injected.size(), 'P');
    SampleOptions options;
    options.font = false;
    options.compressed = false;
    font_entry(options.extra_files, files[0], placeholder);
    font_entry(options.extra_files, files[1], "Qv \\\"Bold\\\" Sans");
    std::string setup = product.build(options);
    std::string bytes = read_file(setup);
    size_t at = bytes.find(placeholder);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, injected.size(), injected);
    write_file(setup, bytes);

    int exit_code = 0;
    std::string output = run_to_end(setup, {"/a"}, &exit_code);
    ASSERT_NE(output.find("Installation has been completed successfully."), std::string::npos) << output;
    for (const std::string& file : files)
        ASSERT_TRUE(path_exists(linux_path(product.fonts_dir() + "\\" + file))) << file;

    output = remove_automatically(product);
    EXPECT_TRUE(canary.alive());
    for (const std::string& file : files)
        EXPECT_FALSE(path_exists(linux_path(product.fonts_dir() + "\\" + file))) << file;
    EXPECT_NE(output.find(as_console_text("Deleted font " + injected + "\r\n")), std::string::npos) << output;
    EXPECT_NE(output.find(as_console_text("Deleted font " + honest + "\r\n")), std::string::npos) << output;
    EXPECT_NE(output.find(success_line(product.name)), std::string::npos) << output;
    for (const std::string& label : {injected, honest})
        reg_command("delete \"" + FONTS_KEY + "\" /v \"" + label + " (TrueType)\" /f");
}

TEST(HostileRemoval, AFontTwoProductsInstalledStaysUntilTheLastOneGoes)
{
    SampleProduct first("font-share-1");
    SampleProduct second("font-share-2");
    install_automatically(first);
    if (HasFatalFailure())
        return;
    SampleOptions options;
    options.font = false;
    font_entry(options.extra_files, first.font_file, first.name + " Sans");
    int exit_code = 0;
    std::string output = run_to_end(second.build(options), {"/a"}, &exit_code);
    ASSERT_NE(output.find("Installation has been completed successfully."), std::string::npos) << output;
    const std::string font = first.fonts_dir() + "\\" + first.font_file;
    EXPECT_EQ(shared_count(font), 2);

    output = remove_automatically(first);
    EXPECT_NE(output.find(success_line(first.name)), std::string::npos) << output;
    EXPECT_EQ(output.find("Deleted font"), std::string::npos) << output;
    EXPECT_TRUE(path_exists(linux_path(font)));
    EXPECT_EQ(shared_count(font), 1);

    output = remove_automatically(second);
    EXPECT_NE(output.find(success_line(second.name)), std::string::npos) << output;
    EXPECT_NE(output.find(as_console_text("Deleted font " + first.name + " Sans\r\n")), std::string::npos) << output;
    EXPECT_FALSE(path_exists(linux_path(font)));
    EXPECT_EQ(shared_count(font), -1);
}

TEST(HostileRemoval, TheKeyOfAFailedInstallationGoesWithoutTouchingAnyFolder)
{
    SampleProduct other("failed-key-other");
    install_automatically(other);
    if (HasFatalFailure())
        return;

    // A damaged installer stops before it makes anything, so the key without a
    // folder is made here, as an interrupted installation of an earlier version left it.
    SampleProduct failed("failed-key");
    SampleOptions options;
    options.compressed = false;
    std::string setup = failed.build(options);
    std::string bytes = read_file(setup);
    const std::string notes = "Notes of " + failed.name;
    size_t at = bytes.find(notes);
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'n';
    write_file(setup, bytes);
    WineProcess installation(setup, {"/a"});
    ASSERT_TRUE(installation.wait_for("Error code: 100")) << installation.output();
    ASSERT_TRUE(installation.wait_for("Press any key to exit.")) << installation.output();
    installation.reply("x");
    EXPECT_EQ(installation.wait_exit(), 1);
    EXPECT_EQ(reg_export(failed.uninstall_key()), "");
    EXPECT_FALSE(path_exists(linux_path(failed.install_dir())));
    ASSERT_EQ(reg_command("add \"" + failed.uninstall_key() + "\" /v DisplayName /d \"" + failed.name + "\" /f"), 0);
    const std::string key = reg_export(failed.uninstall_key());
    ASSERT_NE(key, "");
    ASSERT_EQ(reg_value_line(key, "InstallLocation"), "");

    // Removed by the other product's uninstaller, started in the other product's folder.
    const std::string folder = linux_path(other.install_dir());
    const std::vector<std::string> files = list_tree(folder);
    const std::string listed = read_file(folder + "/Uninstall.DAT");
    const std::string log = read_file(folder + "/Install.LOG");
    WineProcess removal(linux_path(other.install_dir() + "\\Uninstall.EXE"), {"/a", "/u:" + failed.name}, folder);
    EXPECT_EQ(removal.wait_exit(), 1);
    EXPECT_NE(removal.output().find(success_line(failed.name)), std::string::npos) << removal.output();
    EXPECT_EQ(reg_export(failed.uninstall_key()), "");
    // The uninstaller that was started is the other product's: it does not delete itself.
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(list_tree(folder), files);
    EXPECT_EQ(read_file(folder + "/Uninstall.DAT"), listed);
    EXPECT_EQ(read_file(folder + "/Install.LOG"), log);
    EXPECT_FALSE(path_exists(linux_path("C:\\delunins.bat")));
    EXPECT_NE(reg_export(other.uninstall_key()), "");
}

TEST(HostileRemoval, AProductPastTheOldLimitOfTheFileListInstallsAndGoesWhole)
{
    // 7,000 files with installed paths of about 150 characters: a file list of
    // more than a million characters. A thousand to a folder: Wine looks every
    // new name up in its whole folder.
    SampleProduct product("many-files");
    const std::string folder = "Data " + std::string(72, 'd');
    SampleOptions options;
    options.font = false;
    options.shared = false;
    options.flags = "no_file_list = true\n";
    const int count = 7000;
    for (int i = 0; i < count; ++i) {
        const std::string part = "part" + std::to_string(i / 1000);
        if (i % 1000 == 0)
            options.extra_files += "[[file]]\nsource = \"many/" + part + "/*\"\ndestination = \"" + folder +
                                   "\\\\" + part + "\"\n";
        product.folder().write("many/" + part + "/file-" + std::to_string(100000 + i) + "-" + std::string(20, 'n') +
                                   ".txt",
                               std::to_string(i));
    }
    int exit_code = 0;
    std::string output = run_to_end(product.build(options), {"/a"}, &exit_code);
    ASSERT_NE(output.find("Installation has been completed successfully."), std::string::npos)
        << output.substr(0, 3000);
    const std::string installed = linux_path(product.install_dir() + "\\" + folder);
    EXPECT_EQ(list_tree(installed).size(), static_cast<size_t>(count));
    const std::string listed = read_file(linux_path(product.install_dir() + "\\Uninstall.DAT"));
    EXPECT_GT(listed.size(), 1000000u);
    EXPECT_EQ(count_of(listed, "\r\n"), count + 8); // with the two files and six shortcuts of the sample

    output = remove_automatically(product);
    EXPECT_NE(output.find(success_line(product.name)), std::string::npos) << output.substr(output.size() - 3000);
    EXPECT_EQ(count_of(output, "Deleted " + product.install_dir() + "\\" + folder + "\\part"), count);
    EXPECT_TRUE(wait_until_gone(linux_path(product.install_dir())));
    EXPECT_EQ(reg_export(product.uninstall_key()), "");
}

} // namespace
