/*
 * Builds installers for made-up products, installs them in the Wine prefix and clears them away
 * again. Names, paths and registry keys follow from the tags given to the constructor, so tests
 * with different tags keep apart. build() fills the product's folder with source files and a TOML
 * manifest and returns the installer, which install_automatically() runs to its end. The
 * destructor clears whatever a test left behind. The remaining functions read the state of the
 * prefix, namely whether a path has gone and how often a shared file is counted.
 */
#include "sample_product.h"

#include "wine_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace scenario {

namespace {

// Ends in a backslash while START_MENU has none at either end; the joins below rely on that. The
// paths fit only a prefix whose user is root.
const char USER_FOLDER[] = "C:\\users\\root\\";
const char START_MENU[] = "AppData\\Roaming\\Microsoft\\Windows\\Start Menu";

// Escapes backslashes, quotes and line ends for a TOML basic string, so a\b becomes "a\\b" with
// its quotes. Other control characters pass through unchanged and must not be in the text.
std::string toml_string(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        if (c == '\r')
            quoted += "\\r";
        else if (c == '\n')
            quoted += "\\n";
        else
            quoted += c;
    }
    return quoted + "\"";
}

} // namespace

// Tag "held" with maker tag "held-share" gives "Scn held", "Scn Maker held-share" and
// "scn-held.ttf". Without a maker tag the tag serves for both.
SampleProduct::SampleProduct(const std::string& tag, const std::string& maker_tag)
    : name("Scn " + tag), maker("Scn Maker " + (maker_tag.empty() ? tag : maker_tag)), font_file("scn-" + tag + ".ttf")
{
}

// Runs also when a failed ASSERT leaves the test early, so the next run starts without leftovers.
SampleProduct::~SampleProduct()
{
    remove_everything();
}

// Results are ignored, because after a successful removal most of this is already gone. The
// maker's menu folder and Software keys go as a whole, so clearing one of two products with the
// same maker also takes those of the other.
void SampleProduct::remove_everything()
{
    remove_tree(linux_path(install_dir()));
    remove_tree(linux_path(shared_dir()));
    remove_tree(linux_path(start_menu_dir()));
    remove_tree(linux_path(std::string(USER_FOLDER) + START_MENU + "\\Programs\\" + maker));
    remove_tree(linux_path(desktop_link()));
    remove_tree(linux_path(startup_link()));
    remove_tree(linux_path(fonts_dir() + "\\" + font_file));
    reg_command("delete \"" + uninstall_key() + "\" /f");
    for (bool user : {false, true})
        reg_command(std::string("delete \"") + (user ? "HKCU" : "HKLM") + "\\Software\\" + maker + "\" /f");
    // Deletes single values, since the SharedDLLs and Fonts keys also belong to other software.
    reg_command("delete \"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs\" /v \"" + shared_file() +
                "\" /f");
    reg_command("delete \"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs\" /v \"" + fonts_dir() + "\\" +
                font_file + "\" /f");
    reg_command("delete \"HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts\" /v \"" + name +
                " Sans (TrueType)\" /f");
}

std::string SampleProduct::start_menu_dir() const
{
    return std::string(USER_FOLDER) + START_MENU + "\\Programs\\" + maker + "\\" + name;
}

std::string SampleProduct::desktop_link() const
{
    return std::string(USER_FOLDER) + "Desktop\\" + name + " Tool.LNK";
}

std::string SampleProduct::startup_link() const
{
    return std::string(USER_FOLDER) + START_MENU + "\\Programs\\StartUp\\" + name + " Notes.LNK";
}

std::string SampleProduct::build(const SampleOptions& options)
{
    folder_.copy("tool.exe", QV_SCENARIO_TOOL);
    folder_.copy("scenario.dll", QV_SCENARIO_SHARED);
    folder_.copy("font.ttf", options.font_source.empty() ? "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
                                                         : options.font_source);
    // The damaged-installer test looks for this text in the finished installer to alter a byte of
    // it, so the wording has to match there.
    folder_.write("notes.txt", "Notes of " + name + "\r\n");

    // Order matters in the manifest: options.flags must follow the [flags] header and come before
    // [texts]. Doubled escapes are meant for the TOML reader, so \\r\\n here is \r\n in the
    // manifest and a line end only once parsed.
    std::string manifest =
        "[product]\nname = " + toml_string(name) + "\npublisher = " + toml_string(maker) +
        "\nversion = " + toml_string(options.version) + "\nregistry_key = " +
        toml_string(maker + "\\" + name + "\\Settings") + "\ndate = \"2024-06-01 12:00:00\"\n"
        "[flags]\nuninstallable = true\nalways_log = true\nchecksums = " +
        std::string(options.checksums ? "true" : "false") + "\n" + options.flags +
        "\n[texts]\nwelcome = \"Welcome to <product> on <os>.\"\n"
        "license = \"Licence of the scenario product.\\r\\nSecond line.\"\n"
        "readme = \"Read me first.\"\n"
        "[scripts]\n"
        "pre_install = \"@echo pre [%1] [%2] [%3] [%CD%]\"\n"
        "post_install = \"echo post [%1]\\r\\npause\\r\\n @ Pause \\r\\necho after\\r\\n\"\n"
        "exit = \"echo exit [%2]\"\n"
        "pre_uninstall = \"echo pre-uninstall [%1]\"\n"
        "post_uninstall = \"echo post-uninstall [%1]\"\n"
        "[data]\ncompressed = " + std::string(options.compressed ? "true" : "false") + "\nheader_compressed = " +
        std::string(options.header_compressed ? "true" : "false") + "\n"
        "[[file]]\nsource = \"tool.exe\"\ndestination = \"bin\\\\tool.exe\"\ndesktop = true\nstart_menu = true\n"
        "label = " + toml_string(name + " Tool") + "\ndate = \"2024-06-01 12:00:00\"\n"
        "[[file]]\nsource = \"notes.txt\"\ndestination = \"Docs\\\\notes.txt\"\ntype = \"startup\"\n"
        "start_menu = true\nlabel = " + toml_string(name + " Notes") + "\ndate = \"2024-06-02 08:30:00\"\n";
    if (options.shared)
        manifest += "[[file]]\nsource = \"scenario.dll\"\ndestination = \"scenario.dll\"\ntype = \"shared\"\n"
                    "date = \"" + options.shared_date + "\"\n";
    if (options.font)
        manifest += "[[file]]\nsource = \"font.ttf\"\ndestination = " + toml_string(font_file) +
                    "\ntype = \"font\"\nlabel = " + toml_string(name + " Sans") + "\ndate = \"2024-06-01 12:00:00\"\n";
    // Comes after the last [[file]] table, so it has to open with a header of its own; bare keys
    // would fall into the entry before it.
    manifest += options.extra_files;
    return folder_.build(manifest, options.stub);
}

void install_automatically(SampleProduct& product)
{
    // Success is judged by the closing message and the installed uninstaller, not by the exit
    // code. A failed ASSERT returns only from here, so callers that must stop check
    // HasFatalFailure().
    int exit_code = 0;
    std::string output = run_to_end(product.build(), {"/a"}, &exit_code);
    ASSERT_NE(output.find("Installation has been completed successfully."), std::string::npos) << output;
    ASSERT_TRUE(path_exists(linux_path(product.install_dir() + "\\Uninstall.EXE")));
}

bool wait_until_gone(const std::string& linux_path)
{
    // Up to 300 pauses of 100 ms, about 30 seconds; a path already gone costs no pause. The check
    // after the loop also catches one that vanished during the last pause.
    for (int waited = 0; waited < 300 && path_exists(linux_path); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return !path_exists(linux_path);
}

// Returns -1 if the file has no value. Exported names have doubled backslashes, so C:\a.dll is
// looked up as C:\\a.dll.
int shared_count(const std::string& windows_path)
{
    std::string exported = reg_export("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs");
    std::string name;
    for (char c : windows_path)
        name += c == '\\' ? std::string("\\\\") : std::string(1, c);
    std::string line = reg_value_line(exported, name);
    if (line.empty())
        return -1;
    // Skips the six characters of "dword:" and reads the rest as hexadecimal, so dword:00000002
    // gives 2 and dword:0000000a gives 10.
    return static_cast<int>(std::stoul(line.substr(line.find("dword:") + 6), nullptr, 16));
}

} // namespace scenario
