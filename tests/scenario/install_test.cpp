// Whole installations of a product made by the builder: the console text, the
// files and their dates, the shortcuts read back, the registry as reg.exe
// exports it, Uninstall.DAT and Install.LOG.
#include "installed_files.h"
#include "sample_product.h"
#include "tests/common/console_text.h"
#include "wine_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace scenario;
using namespace std::chrono_literals;

namespace {

// The text before console translation: callers pass it through as_console_text before comparing it
// with the output, alone or joined to other program text.
const std::string BANNER = "Quorvane v2.5\r\nSetup program made by the Quorvane project.\n";
// Asked for once, before any test starts. It serves the refusal of the root of that folder and the
// path where the damaged file name would have landed.
const std::string PROGRAM_FILES = program_files();

std::string lower_case(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for a negative value
    // other than EOF, which a plain char above 0x7f can be.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The last-write time of a file as the local time it was stamped with.
std::string local_stamp(const std::string& linux_file)
{
    struct stat info {};
    // A file that is not there gives a word instead of a date, so the comparison fails with a
    // readable message and the uninitialised time is not formatted.
    if (stat(linux_file.c_str(), &info) != 0)
        return "missing";
    char text[32];
    // The time is formatted in the local zone, in the form the product's file dates are given in.
    // The result has 19 characters and a terminator, which fits the 32 bytes.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&info.st_mtime));
    return text;
}

// The log with its date lines made comparable.
std::string without_dates(const std::string& text)
{
    // Matches a stamp such as "6/1/2024 9:05:00a" with its line end. A date line of another form
    // is left as it is, so the later comparison with "<date>" fails and the format is tested as
    // well. Being static, the expression is compiled once.
    static const std::regex DATE("Install date: \\d{1,2}/\\d{1,2}/\\d{4} \\d{1,2}:\\d{2}:\\d{2}[ap]\r\n");
    return std::regex_replace(text, DATE, "Install date: <date>\r\n");
}

// One record of Install.LOG as without_dates leaves it. A record begins with an empty line, and
// the body brings its own closing empty line, so the expected log of several runs is these records
// joined in the order of the runs.
std::string log_record(const SampleProduct& p, const std::string& type, const std::string& body)
{
    return "\r\nInstallation log for: " + p.name + "\r\nInstall date: <date>\r\nInstall type: " + type +
           "\r\nInstall location: " + p.install_dir() + "\r\nProduct version: 2.5\r\nInstaller version: 2.5\r\n\r\n" +
           body;
}

// What the storing phase prints for the sample product.
std::string stored_lines(const SampleProduct& p)
{
    // The text starts with a line break because "Storing files..." leaves the cursor on its line.
    // The lines follow the order in which the files are stored: two in the installation folder,
    // then the shared file, then the font, the last two in folders of their own.
    return "\r\nbin\\tool.exe -> " + p.install_dir() + "\\bin\\tool.exe" + "\r\nDocs\\notes.txt -> " +
           p.install_dir() + "\\Docs\\notes.txt" + "\r\nscenario.dll -> " + p.shared_file() + "\r\n" +
           p.font_file + " -> " + p.fonts_dir() + "\\" + p.font_file + "\r\n\n";
}

// The batches' own output reaches the pipe untranslated; the empty line after
// each batch is the program's.
std::string pre_batch_output(const SampleProduct& p)
{
    // The four arguments the batch gets, each in brackets: the installation and shared folders
    // arrive in quotation marks, the drive and the second form of the installation folder without.
    return "pre [\"" + p.install_dir() + "\"] [\"" + p.shared_dir() + "\"] [C:] [" + p.install_dir() + "]\r\n";
}

std::string automatic_output(const SampleProduct& p, bool file_list)
{
    // Only the program's own pieces go through as_console_text; batch output is inserted between
    // them as it is. As the caller compares the whole output for equality, this also fixes when
    // each batch runs: "pre" before extraction, "post" after the uninstall info is stored, and
    // "exit" after the success message.
    return as_console_text(BANNER) + pre_batch_output(p) +
           as_console_text("\nExtracting files...OK\nDecompressing...OK\nStoring files..." +
                           (file_list ? stored_lines(p) : "OK\n") +
                           "Creating shortcuts...OK\nPreparing registry...OK\nStoring uninstall info...OK\n\n") +
           "post [\"" + p.install_dir() + "\"]\r\nafter\r\n" +
           as_console_text("\nInstallation has been completed successfully.\n") + "exit [\"" + p.shared_dir() +
           "\"]\r\n" + as_console_text("\n");
}

// Everything a complete installation of the sample product leaves behind.
void expect_installed(const SampleProduct& p, uint32_t flags)
{
    const std::string dir = linux_path(p.install_dir());
    // The comparison is of the whole tree, so a temporary file left behind fails it as much as a
    // missing one. The names stand in byte order: capitals before small letters, and the space
    // after "Uninstall" before the dot.
    EXPECT_EQ(list_tree(dir), (std::vector<std::string>{"Docs/notes.txt", "Install.LOG", "Uninstall " + p.name + ".LNK",
                                                        "Uninstall.DAT", "Uninstall.EXE", "bin/tool.exe"}));
    EXPECT_EQ(read_file(dir + "/bin/tool.exe"), read_file(QV_SCENARIO_TOOL));
    EXPECT_EQ(local_stamp(dir + "/bin/tool.exe"), "2024-06-01 12:00:00");
    EXPECT_EQ(local_stamp(dir + "/Docs/notes.txt"), "2024-06-02 08:30:00");
    // The uninstaller must equal the bare setup program byte for byte, so the archive attached to
    // the built installer may not be copied with it.
    EXPECT_EQ(read_file(dir + "/Uninstall.EXE"), read_file(QV_SETUP_EXE));
    EXPECT_EQ(local_stamp(dir + "/Uninstall.EXE"), "2024-06-01 12:00:00");
    EXPECT_EQ(read_file(linux_path(p.shared_file())), read_file(QV_SCENARIO_SHARED));
    // The count is exactly 1 because this check is used after a first installation, with no
    // earlier user of the shared file.
    EXPECT_EQ(shared_count(p.shared_file()), 1);
    EXPECT_EQ(read_file(linux_path(p.fonts_dir() + "\\" + p.font_file)),
              read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    // The value's name is the font's name with " (TrueType)" added, and its data is the bare file
    // name without a folder.
    EXPECT_EQ(reg_value_line(reg_export("HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"),
                             p.name + " Sans (TrueType)"),
              reg_text(p.name + " Sans (TrueType)") + "=" + reg_text(p.font_file));

    const std::string tool = p.install_dir() + "\\bin\\tool.exe";
    const std::string notes = p.install_dir() + "\\Docs\\notes.txt";
    const std::string uninstaller = p.install_dir() + "\\Uninstall.EXE";
    // The quotation marks keep a product name with spaces together as one argument. The same text
    // is expected in the uninstall shortcuts and in both uninstall commands of the registry.
    const std::string arguments = "/u:\"" + p.name + "\"";
    struct Expected {
        std::string link, target, arguments, working_dir;
    };
    // The order matters: the loop below appends each link to the expected Uninstall.DAT in this
    // order, and that file is compared as a whole. The two uninstall shortcuts are the ones with
    // arguments and without a working folder.
    const std::vector<Expected> links = {
        {p.desktop_link(), tool, "", p.install_dir()},
        {p.start_menu_dir() + "\\" + p.name + " Tool.LNK", tool, "", p.install_dir()},
        {p.start_menu_dir() + "\\" + p.name + " Notes.LNK", notes, "", p.install_dir()},
        {p.startup_link(), notes, "", p.install_dir()},
        {p.start_menu_dir() + "\\Uninstall " + p.name + ".LNK", uninstaller, arguments, ""},
        {p.install_dir() + "\\Uninstall " + p.name + ".LNK", uninstaller, arguments, ""},
    };
    // Files that go with the whole folder are not listed; shortcuts always are.
    std::string listed = (flags & 0x400) ? ""
                                         : p.install_dir() + "\\bin\\tool.exe\r\n" + p.install_dir() +
                                               "\\Docs\\notes.txt\r\n";
    // Each shortcut is read back and compared field by field, and its path is added to the list in
    // the same pass, so the links found and the links recorded for the removal are held to one
    // table.
    for (const Expected& e : links) {
        SCOPED_TRACE(e.link);
        Link link = read_link(e.link);
        EXPECT_TRUE(link.loaded);
        EXPECT_EQ(link.target, e.target);
        EXPECT_EQ(link.arguments, e.arguments);
        EXPECT_EQ(link.working_dir, e.working_dir);
        listed += e.link + "\r\n";
    }
    EXPECT_EQ(read_file(dir + "/Uninstall.DAT"), listed);

    std::string key = reg_export(p.uninstall_key());
    // The date is the one value here that changes with the moment of the run, so its form is
    // checked and not its content.
    static const std::regex DATE("\"InstallDate\"=\"\\d{1,2}/\\d{1,2}/\\d{4} \\d{1,2}:\\d{2}:\\d{2}[ap]\"");
    EXPECT_TRUE(std::regex_search(key, DATE)) << key;
    char flag_text[16];
    // Eight hexadecimal digits with leading zeros, as the registry export writes a dword: 0x864
    // becomes "00000864".
    std::snprintf(flag_text, sizeof flag_text, "%08x", flags);
    const std::string quoted_uninstaller = "\\\"" + uninstaller + "\\\"";
    std::string expected_values[] = {
        "\"DisplayName\"=" + reg_text(p.name),
        "\"DisplayVersion\"=\"2.5\"",
        "\"InstallLocation\"=" + reg_text(p.install_dir()),
        "\"ProductFlags\"=dword:" + std::string(flag_text),
        "\"ProductFonts\"=" + reg_text("\"" + p.name + " Sans\" \"" + p.font_file + "\" "),
        "\"ProductRegistry\"=" + reg_text(p.maker + "\\" + p.name + "\\Settings"),
        "\"ProductStartMenu\"=" + reg_text("Programs\\" + p.maker + "\\" + p.name),
        "\"Publisher\"=" + reg_text(p.maker),
        "\"QuietUninstallString\"=" + reg_text("\"" + uninstaller + "\" /a " + arguments),
        "\"SharedFiles\"=" + reg_text("\"scenario.dll\""),
        "\"SharedPath\"=" + reg_text(p.shared_dir()),
        "\"UninstallBatch1\"=\"echo pre-uninstall [%1]\"",
        "\"UninstallBatch2\"=\"echo post-uninstall [%1]\"",
        "\"UninstallString\"=" + reg_text("\"" + uninstaller + "\" " + arguments),
        "\"VersionMajor\"=dword:00000002",
        "\"VersionMinor\"=dword:00000005",
    };
    // The line breaks on both sides make the match cover a whole line. Without them a value with
    // more text after it could pass. The first value is found too, because the key's own line
    // stands before it.
    for (const std::string& value : expected_values)
        EXPECT_NE(key.find("\r\n" + value + "\r\n"), std::string::npos) << value << "\n" << key;
    // Only the start of the source folder is compared. It shows the Linux temporary folder seen
    // through drive Z:, with the backslashes doubled by the export.
    EXPECT_NE(key.find("\"InstallSource\"=\"Z:\\\\tmp\\\\qv-product-"), std::string::npos) << key;
    // The product's own key must exist for both settings of the user argument; an empty export
    // would mean that the key is absent.
    for (bool user : {false, true})
        EXPECT_FALSE(reg_export(p.product_key(user)).empty()) << p.product_key(user);
}

// Three ways into automatic mode run through the same checks: the switch alone, the archive's
// setting without a switch, and the switch with two more settings. Each case has a product of its
// own, so one case cannot find the files of another.
TEST(Installation, AutomaticModeFromTheCommandLineOrTheArchiveInstallsEverything)
{
    struct Case {
        const char* tag;
        std::vector<std::string> arguments;
        std::string flags;
        uint32_t flag_value;
    };
    // The values can be read against the first: 0x944 is 0x844 plus 0x100 for the automatic
    // setting, and 0xc46 is 0x844 plus 0x402. Of these two bits, 0x2 turns the printed file list
    // off and 0x400 keeps the plain files out of Uninstall.DAT.
    const Case cases[] = {
        {"auto-switch", {"/a"}, "", 0x844},
        {"auto-flag", {}, "automatic = true", 0x944},
        {"auto-quiet", {"/a"}, "no_file_list = true\nremove_directory = true", 0xc46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        SampleProduct product(c.tag);
        SampleOptions options;
        options.flags = c.flags;
        std::string setup = product.build(options);
        // The program under test is of the suite's machine (the PE header's machine field).
        const std::string bytes = read_file(setup);
        // The offset of the PE header is read from the four bytes at 0x3c, so the file must reach
        // at least to 0x40 before it is read.
        ASSERT_GT(bytes.size(), 0x40u);
        // The offset at 0x3c leads to the four-byte PE signature, and the machine field follows
        // it. It has 16 bits, so the mask drops the upper half of the 32 bits read: 0x14c is x86
        // and 0x8664 is x64.
        EXPECT_EQ(u32_at(bytes, u32_at(bytes, 0x3c) + 4) & 0xffff, setup_is_32_bit() ? 0x14cu : 0x8664u);
        int exit_code = 0;
        std::string output = run_to_end(setup, c.arguments, &exit_code);
        // These runs, started without /e, end with 1 even after a full success. The partial and
        // refused runs further down end with 1 too, so it is the text and the files that tell the
        // outcomes apart.
        EXPECT_EQ(exit_code, 1);
        EXPECT_EQ(output, automatic_output(product, !(c.flag_value & 0x2)));
        // The registry is expected to hold 0x20 on top of the value in the table: 0x844 becomes
        // 0x864.
        expect_installed(product, c.flag_value | 0x20);
        EXPECT_EQ(without_dates(read_file(linux_path(product.install_dir() + "\\Install.LOG"))),
                  log_record(product, "New", "Success\r\n\r\n"));
    }
}

// Replaces the text of the directory editor and presses Enter.
std::string typed_directory(const std::string& text)
{
    // The End key puts the cursor behind the existing text, 90 backspaces delete it, and then the
    // new text and Enter follow. The 90 must be no less than the length of the line in the editor,
    // or a rest of the old path would stay in front of the new one.
    return "\x1b[F" + std::string(90, '\x7f') + text + "\r";
}

// Like the banner, this is the text before console translation. It is repeated in the dialogue
// each time the menu comes back, after a wrong key and after the licence was viewed.
const std::string LICENSE_MENU = "Before installing this software, you must agree to the terms of the license\r\n"
                                 "agreement.\nY) Yes, I agree to the terms.\nN) No, I do not agree to the terms.\n"
                                 "V) View the license agreement.\n";
const std::string DIRECTORY_PROMPT = "Enter the location you wish to install to.  You can press Escape to abort.\n";

// Each key is sent only after its question has appeared in the output, so the dialogue cannot get
// out of step with the program. The answers take the long way: a wrong key and a view at the
// licence, the read-me, then each refused directory before a good one.
TEST(Installation, InteractiveThroughEveryQuestionAndEveryDirectoryRefusal)
{
    SampleProduct product("interactive");
    SampleOptions options;
    options.flags = "ask_directory = true";
    WineProcess setup(product.build(options), {});

    ASSERT_TRUE(setup.wait_for(as_console_text("Welcome to " + product.name + " on C:\\windows.\n"))) << setup.output();
    setup.reply("y");
    ASSERT_TRUE(setup.wait_for(as_console_text(LICENSE_MENU))) << setup.output();
    setup.reply("x");
    ASSERT_TRUE(setup.wait_for(as_console_text("You must press the Y, N, or V key.\r\n\n" + LICENSE_MENU)));
    setup.reply("v");
    ASSERT_TRUE(setup.wait_for(as_console_text("View\r\n\nLicence of the scenario product.\nSecond line.\n" +
                                               LICENSE_MENU)))
        << setup.output();
    setup.reply("y");
    ASSERT_TRUE(setup.wait_for("(Y/N)")) << setup.output();
    setup.reply("y");
    // Up to the editor's first drawing of the line, which follows the prompt.
    ASSERT_TRUE(setup.wait_for(as_console_text(DIRECTORY_PROMPT) + "\r" + product.install_dir())) << setup.output();
    // Waiting for single texts would let extra output between them pass. Here everything from the
    // first byte to the editor's first drawing is put together and compared for equality, with the
    // echoed answers included.
    const std::string dialogue =
        as_console_text(BANNER + "Welcome to " + product.name + " on C:\\windows.\nYes\n\n" + LICENSE_MENU +
                        "You must press the Y, N, or V key.\r\n\n" + LICENSE_MENU +
                        "View\r\n\nLicence of the scenario product.\nSecond line.\n" + LICENSE_MENU +
                        "Yes\r\n\nThere is important information you should read before installing this "
                        "product.\r\nDo you wish to read this information now? (Y/N)\nYes\nRead me first.\n\n" +
                        DIRECTORY_PROMPT);
    // The editor starts from the completed default directory.
    EXPECT_EQ(setup.output().substr(0, dialogue.size() + 1 + product.install_dir().size()),
              dialogue + "\r" + product.install_dir());

    struct Refusal {
        std::string typed;
        std::string message;
    };
    // One entry for each rule: no drive, a drive that does not exist, the root of a drive, and the
    // Program Files folder itself. The last is typed in small letters with blanks around it and a
    // backslash at the end, so the check has to see through all of these, while the message shows
    // the folder's proper spelling.
    const Refusal refusals[] = {
        {"work", "You must specify a complete drive and path such as \"c:\\work\".\r\n\n"},
        {"Q:\\Tool", "Drive Q: is not available.\r\n\n"},
        {"C:\\", "You cannot install to a root directory.\r\n\n"},
        {"  " + lower_case(PROGRAM_FILES) + "\\ ", "You cannot install to the root of the " + PROGRAM_FILES +
                                                      " directory.  You can only install to a subdirectory of it.\r\n\n"},
    };
    // After a refusal the prompt must come back, which is also what lets the next entry be typed.
    // The expected text joins message and prompt, so nothing may stand between them.
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.typed);
        setup.reply(typed_directory(r.typed));
        ASSERT_TRUE(setup.wait_for(as_console_text("\r\n\n" + r.message + DIRECTORY_PROMPT))) << setup.output();
    }
    // An existing folder is a question and not a refusal. The No that follows must lead back to
    // the prompt, without ending the program.
    setup.reply(typed_directory("C:\\windows"));
    ASSERT_TRUE(setup.wait_for(as_console_text("\r\n\nThat directory already exists.  Are you sure you want to "
                                               "proceed? (Y/N) ")))
        << setup.output();
    setup.reply("n");
    ASSERT_TRUE(setup.wait_for(as_console_text("No\n\n" + DIRECTORY_PROMPT))) << setup.output();
    setup.reply(typed_directory(product.install_dir()));
    ASSERT_TRUE(setup.wait_for(as_console_text("\r\n\nThat directory does not exist.  Do you want to create it? "
                                               "(Y/N) ")))
        << setup.output();
    setup.reply("y");

    // Outside automatic mode the post-installation batch keeps both its pauses.
    for (int pause = 0; pause < 2; ++pause) {
        ASSERT_TRUE(setup.wait_for("Press any key to continue")) << setup.output();
        setup.reply("x");
    }
    ASSERT_TRUE(setup.wait_for(as_console_text("\nInstallation has been completed successfully.\n\r\n"
                                               "Press any key to exit this installation program.")))
        << setup.output();
    // The program must really wait for the key: had it printed the line and ended by itself, it
    // would be gone within these 300 milliseconds.
    EXPECT_TRUE(setup.still_running_after(300ms));
    setup.reply("x");
    EXPECT_EQ(setup.wait_exit(), 1);
    const std::string& output = setup.output();
    // It begins with the echo of the last Yes, which ties the first batch directly to the consent
    // to create the folder: no other output may come between them.
    const std::string stored = as_console_text("Yes\n\n") + pre_batch_output(product) +
                               as_console_text("\nExtracting files...OK\nDecompressing...OK\nStoring files..." +
                                               stored_lines(product));
    EXPECT_NE(output.find(stored), std::string::npos) << output;
    const std::string end = as_console_text("\nInstallation has been completed successfully.\n\r\n"
                                            "Press any key to exit this installation program.\n") +
                            "exit [\"" + product.shared_dir() + "\"]\r\n" + as_console_text("\n");
    // Taking the smaller size keeps the subtraction from wrapping round when the output is shorter
    // than the expected end. The comparison then fails and shows what there was.
    EXPECT_EQ(output.substr(output.size() - std::min(output.size(), end.size())), end);
    // 0x8e4 is the 0x864 of the plain automatic run plus 0x80. The bit 0x400 is clear, so the two
    // plain files are expected in Uninstall.DAT.
    expect_installed(product, 0x8e4);
}

// Three runs into the same folder: a first one, an automatic one over it, and an interactive one
// over that. Between them the files are changed by hand, so that what a run replaced can be told
// from what it left.
TEST(Installation, CopyingOverKeepsCountsAndANewerSharedFileStaysUnlessTheUserSaysOtherwise)
{
    SampleProduct product("reinstall");
    std::string setup = product.build();
    int exit_code = 0;
    run_to_end(setup, {"/a"}, &exit_code);
    ASSERT_EQ(shared_count(product.shared_file()), 1);

    // A newer copy of the shared library arrives from elsewhere; the
    // uninstaller there is as new as the archive.
    const std::string shared = linux_path(product.shared_file());
    write_file(shared, "a newer copy");
    // The date is set after the writing, because writing gives the file the present time.
    set_stamp(shared, 2030, 1, 1);
    const std::string uninstaller = linux_path(product.install_dir() + "\\Uninstall.EXE");
    // The text differs from the real uninstaller, so a replacement would show. With the same date
    // as the archive it must stay in the second run.
    write_file(uninstaller, "uninstaller as new as the archive");
    set_stamp(uninstaller, 2024, 6, 1);

    std::string output = run_to_end(setup, {"/a"}, &exit_code);
    // Automatic mode does not ask about the newer file but keeps it, and then no storing line for
    // it may appear.
    EXPECT_EQ(output.find("scenario.dll ->"), std::string::npos) << output;
    EXPECT_NE(output.find(as_console_text("Installation has been completed successfully.\n")), std::string::npos);
    EXPECT_EQ(read_file(shared), "a newer copy");
    // The product was counted in its first run. Counting it again would make 2, and a single
    // removal would then not bring the count back to zero.
    EXPECT_EQ(shared_count(product.shared_file()), 1);
    // A file that was kept and not copied must still be in the product's list, since the product
    // still has its share in the count.
    EXPECT_EQ(reg_value_line(reg_export(product.uninstall_key()), "SharedFiles"),
              "\"SharedFiles\"=\"\\\"scenario.dll\\\"\"");
    EXPECT_EQ(read_file(uninstaller), "uninstaller as new as the archive");
    // One day older than the archive is enough to have it replaced. The third run does so, as the
    // comparison with the setup program near the end shows.
    set_stamp(uninstaller, 2024, 5, 31); // older than the archive: replaced next time

    // Interactively the copy-over is a question, and so is the newer file.
    WineProcess again(setup, {});
    ASSERT_TRUE(again.wait_for("on C:\\windows.\r\n")) << again.output(); // welcome
    again.reply("y");
    ASSERT_TRUE(again.wait_for("V) View the license agreement.")) << again.output();
    again.reply("y");
    ASSERT_TRUE(again.wait_for("(Y/N)")) << again.output(); // read-me
    again.reply("n");
    // The question names the product and the folder of the earlier installation; no directory is
    // typed in this run.
    const std::string copy_question = "The same version of " + product.name + " is installed at:\r\n" +
                                      product.install_dir() + "\r\n\r\nDo you want to copy over the previous "
                                      "installation?  This will not erase any of your working files and is "
                                      "generally safe. (Y/N) ";
    ASSERT_TRUE(again.wait_for(as_console_text("No\n\n" + copy_question))) << again.output();
    again.reply("y");
    // Both dates are shown so that the user can weigh them. They are written without leading
    // zeros, and noon is "12:00:00p". The stamp set above without a time of day is expected here
    // as noon.
    const std::string newer_question = "\r\n\r\nA newer copy of the following shared file (dated 1/1/2030 "
                                       "12:00:00p) is on\r\nyour computer:\r\n" + product.shared_file() +
                                       "\r\nDo you wish to overwrite this file with the version dated 6/1/2024 "
                                       "12:00:00p\r\n(not recommended)? (Y/N)  ";
    ASSERT_TRUE(again.wait_for(as_console_text(newer_question))) << again.output();
    again.reply("n");
    for (int pause = 0; pause < 2; ++pause) {
        ASSERT_TRUE(again.wait_for("Press any key to continue")) << again.output();
        again.reply("x");
    }
    ASSERT_TRUE(again.wait_for("Press any key to exit this installation program.")) << again.output();
    again.reply("x");
    EXPECT_EQ(again.wait_exit(), 1);
    EXPECT_NE(again.output().find(as_console_text("Yes\n\n")), std::string::npos);
    EXPECT_EQ(again.output().find("scenario.dll ->"), std::string::npos) << again.output();
    EXPECT_EQ(read_file(shared), "a newer copy");
    EXPECT_EQ(shared_count(product.shared_file()), 1);
    EXPECT_EQ(read_file(uninstaller), read_file(QV_SETUP_EXE));

    std::string log = without_dates(read_file(linux_path(product.install_dir() + "\\Install.LOG")));
    // Each run adds its record behind the earlier ones. The first is "New" and the two over it are
    // "Reinstall", and keeping the newer shared file still counts as a success.
    EXPECT_EQ(log, log_record(product, "New", "Success\r\n\r\n") + log_record(product, "Reinstall", "Success\r\n\r\n") +
                       log_record(product, "Reinstall", "Success\r\n\r\n"));
    // Two plain files and six shortcuts make eight lines. Three runs must leave the same eight,
    // not add them again.
    EXPECT_EQ(count_of(read_file(linux_path(product.install_dir() + "\\Uninstall.DAT")), "\r\n"), 8);
}

TEST(Installation, FailuresThatAreSurvivedEndInThePartialReportAndTheLog)
{
    SampleProduct product("problems");
    ProductFolder garbage;
    // The file has a font's name but no font in it, so it can be stored like any other file and
    // fails when it is to be installed as a font.
    garbage.write("bad.ttf", "this is no font");
    SampleOptions options;
    options.font_source = garbage.path() + "/bad.ttf";
    std::string setup = product.build(options);
    // A folder stands where the program is to be stored.
    const std::string blocked = product.install_dir() + "\\bin\\tool.exe";
    // A file cannot be created under the name of an existing folder, so storing the program fails
    // in a predictable way. The single quotes keep the spaces in the path from splitting it in the
    // shell.
    std::system(("mkdir -p '" + linux_path(blocked) + "'").c_str());

    int exit_code = 0;
    std::string output = run_to_end(setup, {"/a"}, &exit_code);
    EXPECT_EQ(exit_code, 1);
    const std::string log_path = product.install_dir() + "\\Install.LOG";
    // The failure is followed directly by the next file's line, which shows that storing goes on
    // after it. The screen says "Failed to store", while the log below gives the cause as "Unable
    // to create file".
    EXPECT_NE(output.find(as_console_text("Storing files...\r\nFailed to store: " + blocked + "\r\nDocs\\notes.txt")),
              std::string::npos)
        << output;
    // In automatic mode a refused font is only logged.
    EXPECT_EQ(output.find("Failed to install font"), std::string::npos) << output;
    EXPECT_NE(output.find(as_console_text("Installation has been completed with partial success.   The installation "
                                          "log is stored at:\r\n" + log_path)),
              std::string::npos)
        << output;
    std::string log = without_dates(read_file(linux_path(log_path)));
    // The messages of the two failures take the place of "Success" in the record, in the order in
    // which they occurred.
    EXPECT_EQ(log, log_record(product, "New", "Unable to create file: " + blocked + "\r\n\r\nFailed to install font: " +
                                                  product.font_file + "\r\n\r\n"));
    // The refused font's file is stored all the same: it is listed, so that the
    // removal takes it.
    EXPECT_EQ(reg_value_line(reg_export(product.uninstall_key()), "ProductFonts"),
              "\"ProductFonts\"=" + reg_text("\"" + product.name + " Sans\" \"" + product.font_file + "\" "));
    // A file that was not stored must not be listed, or the removal would go after something this
    // installation did not put there.
    EXPECT_EQ(read_file(linux_path(product.install_dir() + "\\Uninstall.DAT")).find("bin\\tool.exe"),
              std::string::npos);
}

TEST(Installation, ANameOrLabelThatLeavesItsFolderStopsBeforeAnythingIsWrittenOutside)
{
    struct Case {
        const char* tag;
        std::string extra;    // the entry added after the sample's own
        std::string planted;  // its text as the builder writes it
        std::string damaged;  // the same number of bytes, leaving the folder
        std::string outside;  // where it would have landed
    };
    // Planted and damaged texts have the same length, 13 bytes for the name and 15 for the label,
    // so nothing behind them in the archive moves. One step up from the installation folder is
    // Program Files, and one step up from the desktop is the user's folder.
    const Case cases[] = {
        {"leave-name", "[[file]]\nsource = \"notes.txt\"\ndestination = \"XX\\\\escape.txt\"\n", "XX\\escape.txt",
         "..\\escape.txt", PROGRAM_FILES + "\\escape.txt"},
        {"leave-label", "[[file]]\nsource = \"notes.txt\"\ndestination = \"labelled.txt\"\ndesktop = true\n"
                        "label = \"YY\\\\Escaped Link\"\n",
         "YY\\Escaped Link", "..\\Escaped Link", "C:\\users\\root\\Escaped Link.LNK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        SampleProduct product(c.tag);
        SampleOptions options;
        // Without compression the entry's text stands readable in the installer, where it can be
        // searched for and overwritten.
        options.compressed = false;
        options.extra_files = c.extra;
        std::string setup = product.build(options);
        std::string bytes = read_file(setup);
        size_t at = bytes.find(c.planted);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, c.damaged.size(), c.damaged);
        write_file(setup, bytes);

        WineProcess process(setup, {"/a"});
        ASSERT_TRUE(process.wait_for("Error code: 120")) << process.output();
        // Even with /a a fatal error waits for a key, so one has to be sent before the end of the
        // process can be awaited.
        ASSERT_TRUE(process.wait_for("Press any key to exit.")) << process.output();
        process.reply("x");
        EXPECT_EQ(process.wait_exit(), 1);
        // The whole archive is checked before anything is made: nothing of the product is there.
        EXPECT_FALSE(path_exists(linux_path(product.install_dir())));
        EXPECT_FALSE(path_exists(linux_path(c.outside)));
        EXPECT_FALSE(path_exists(linux_path(product.install_dir() + "\\Uninstall.DAT")));
    }
}

// A crafted archive whose entry "Xx" is a file and whose later entry needs "xX"
// as a folder (the builder refuses to make one): the check finds it, so the run
// ends with the corrupt-archive message before anything of the product is made,
// instead of failing halfway at "Unable to create directory".
TEST(Installation, AFileNameThatALaterEntryNeedsAsAFolderStopsBeforeAnythingIsMade)
{
    SampleProduct product("file-folder");
    SampleOptions options;
    options.compressed = false;
    options.extra_files = "[[file]]\nsource = \"notes.txt\"\ndestination = \"Xx\"\n"
                          "[[file]]\nsource = \"notes.txt\"\ndestination = \"QQ\\\\inner.txt\"\n";
    std::string setup = product.build(options);
    std::string bytes = read_file(setup);
    // The search is for the whole name, because two letters alone might also occur elsewhere in
    // the program. Only these two are then overwritten, with two others, so the length stays the
    // same.
    size_t at = bytes.find("QQ\\inner.txt");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 2, "xX");
    write_file(setup, bytes);

    WineProcess process(setup, {"/a"});
    ASSERT_TRUE(process.wait_for("Error code: 120")) << process.output();
    ASSERT_TRUE(process.wait_for("Press any key to exit.")) << process.output();
    process.reply("x");
    EXPECT_EQ(process.wait_exit(), 1);
    EXPECT_NE(process.output().find("This self-extracting archive is corrupt"), std::string::npos) << process.output();
    // This message would mean that the check had let the archive through and the conflict was met
    // while folders were being made.
    EXPECT_EQ(process.output().find("Unable to create directory"), std::string::npos) << process.output();
    EXPECT_FALSE(path_exists(linux_path(product.install_dir())));
    EXPECT_FALSE(path_exists(linux_path(product.shared_dir())));
}

// Empties the product name in the header of an installer made without
// checksums and without header compression: the publisher grows over the
// name's bytes, so every later field stays where it was.
void remove_product_name(const std::string& setup, const std::string& publisher, const std::string& name)
{
    std::string bytes = read_file(setup);
    // The last four bytes of the installer give the position of the archive. From there the
    // header's size is at 4, its key at 8, and the header itself starts at 12.
    const size_t archive = u32_at(bytes, bytes.size() - 4);
    const size_t size = u32_at(bytes, archive + 4);
    const uint32_t key = u32_at(bytes, archive + 8);
    std::string header = bytes.substr(archive + 12, size);
    for (size_t i = 0; i < header.size(); ++i)
        header[i] = static_cast<char>(header[i] ^ (key >> (8 * (i % 4))));
    // Both texts end with a zero byte. Searching for the pair finds the place where they stand one
    // behind the other, and not some other mention of either.
    const std::string fields = publisher + '\0' + name + '\0';
    size_t at = header.find(fields);
    ASSERT_NE(at, std::string::npos);
    // With "Acme" and "Tool", the ten bytes "Acme", zero, "Tool", zero become "Acmexxxx", zero,
    // zero: a longer publisher and an empty name in the same ten bytes.
    header.replace(at, fields.size(), publisher + std::string(name.size(), 'x') + '\0' + '\0');
    // XOR with the same key bytes at the same positions undoes itself, so the loop that made the
    // header readable also puts it back into its stored form.
    for (size_t i = 0; i < header.size(); ++i)
        header[i] = static_cast<char>(header[i] ^ (key >> (8 * (i % 4))));
    bytes.replace(archive + 12, size, header);
    write_file(setup, bytes);
}

TEST(Installation, WithoutAProductNameNothingIsInstalled)
{
    SampleProduct product("nameless");
    SampleOptions options;
    options.checksums = false;
    options.header_compressed = false;
    std::string setup = product.build(options);
    remove_product_name(setup, product.maker, product.name);
    WineProcess process(setup, {"/a"});
    ASSERT_TRUE(process.wait_for("Press any key to exit.")) << process.output();
    process.reply("x");
    EXPECT_EQ(process.wait_exit(), 1);
    // The whole output is compared, so the message must follow the banner directly: no welcome, no
    // batch and no storing may come before it.
    EXPECT_EQ(process.output(),
              as_console_text(BANNER + "\r\n\r\nFATAL ERROR: This installation does not name its product.  Start it "
                                       "with /n:\"product name\".\r\n\r\nPress any key to exit.\r\n"));
    EXPECT_FALSE(path_exists(linux_path(product.install_dir())));
    // The publisher in the changed header has an x for each letter of the name, so a shared folder
    // made by this run would carry that longer name.
    EXPECT_FALSE(path_exists(linux_path(common_files() + "\\" + product.maker + std::string(product.name.size(), 'x'))));
}

// Nothing is made on the machine before the user has agreed: a No to the
// welcome or the licence, or Escape at the directory, leaves no shared folder,
// no uninstall key and no installation folder.
TEST(Installation, NoToTheWelcomeTheLicenceOrTheDirectoryLeavesNothing)
{
    enum class Stop { welcome, licence, directory };
    // The three stops share one path through the dialogue and leave it at different points. Each
    // has its own product, so what one stop left behind could not be hidden or blamed on another.
    for (Stop stop : {Stop::welcome, Stop::licence, Stop::directory}) {
        const char* tag = stop == Stop::welcome ? "no-welcome" : stop == Stop::licence ? "no-licence" : "no-directory";
        SCOPED_TRACE(tag);
        SampleProduct product(tag);
        SampleOptions options;
        options.flags = "ask_directory = true";
        WineProcess process(product.build(options), {});
        ASSERT_TRUE(process.wait_for("on C:\\windows.\r\n")) << process.output();
        // The expected end of the output depends on the stop: No to the welcome is echoed, whereas
        // No to the licence adds nothing after the menu's last line.
        std::string tail = "No\r\n";
        if (stop != Stop::welcome) {
            process.reply("y");
            ASSERT_TRUE(process.wait_for("V) View the license agreement.\r\n")) << process.output();
            tail = "V) View the license agreement.\r\n";
        }
        // To reach the directory the licence has to be accepted and the read-me declined. Escape
        // there leads to a message that waits for a key, unlike the other two stops, which end at
        // once.
        if (stop == Stop::directory) {
            process.reply("y");
            ASSERT_TRUE(process.wait_for("(Y/N)")) << process.output();
            process.reply("n");
            ASSERT_TRUE(process.wait_for(as_console_text(DIRECTORY_PROMPT) + "\r" + product.install_dir()))
                << process.output();
            process.reply("\x1b\x1b"); // a lone escape byte starts a key sequence at a terminal
            ASSERT_TRUE(process.wait_for("Press any key.")) << process.output();
            process.reply("x");
            tail = as_console_text("Installation aborted by the user. Press any key.\r\n");
        } else {
            process.reply("n");
        }
        EXPECT_EQ(process.wait_exit(), 1);
        const std::string& output = process.output();
        EXPECT_EQ(output.substr(output.size() - std::min(output.size(), tail.size())), tail) << output;
        EXPECT_FALSE(path_exists(linux_path(product.shared_dir())));
        // An empty export stands for a key that does not exist.
        EXPECT_EQ(reg_export(product.uninstall_key()), "");
        EXPECT_FALSE(path_exists(linux_path(product.install_dir())));
    }
}

} // namespace
