// The removal of an installed product against Wine's real registry and files.
// Each test registers a product of its own name directly through the system,
// with its files in a scratch folder, and runs the removal in a child (this
// test program again), which prints and may end the process; the parent then
// checks what was printed, byte for byte, and what is left.
#include "captured_run.h"
#include "raw_registry.h"
#include "scratch_folder.h"
#include "tests/common/console_text.h"

#include "archive/archive_header.h"
#include "product/program_state.h"
#include "system/fonts.h"
#include "system/registry.h"
#include "uninstaller/uninstall_product.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace {

const std::string UNINSTALL_KEYS = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::string COUNTS_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const std::string FONTS_KEY = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
const std::string SHELL_FOLDERS_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

const std::string SUCCESS = " has successfully been uninstalled.\r\n";

// The report of a run with problems, as printed.
std::string problems_report(const std::string& product, const std::string& problems)
{
    return "\r\n" + product + " could not be completely uninstalled.\r\nThe following problems occurred:\r\n\r\n" +
           problems + "\r\nYou can attempt to complete the uninstallation at another time.\r\n";
}

std::string shell_folder(const std::string& name)
{
    return raw_string(HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, name);
}

void make_folder(const std::string& path)
{
    EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
}

// A handle that keeps others from opening or deleting the file while it lives.
class HeldFile {
public:
    explicit HeldFile(const std::string& path)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ, 0 /*no sharing*/, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << path;
    }
    ~HeldFile() { release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    void release()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

// --- the child -------------------------------------------------------------------

constexpr const char REFUSE_COUNTS[] = "refuse-counts";
constexpr const char LOAD_FONT[] = "load-font:";

// The system's create-or-open call, except for the shared-file counts.
long refuse_shared_counts(RegKey root, const char* path, RegKey* key)
{
    if (std::string(path).find("SharedDLLs") != std::string::npos)
        return ERROR_ACCESS_DENIED;
    HKEY opened = nullptr;
    LONG result = RegCreateKeyExA(reinterpret_cast<HKEY>(root), path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &opened, nullptr);
    *key = reinterpret_cast<RegKey>(opened);
    return result;
}

// In a child run, the mode is "a" or "i" (automatic or not), the product's
// name and an option, separated by "|"; the option load-font: carries a display
// name and a file name separated by "|" as well. Runs the removal, prints its
// result and gives true; false in an ordinary run.
bool run_child_removal()
{
    std::string mode = child_mode();
    if (mode.empty())
        return false;
    size_t name_end = mode.find('|', 2);
    automatic_mode = mode[0] == 'a';
    const String product(mode.substr(2, name_end - 2).c_str());
    std::string option = mode.substr(name_end + 1);
    if (option == REFUSE_COUNTS)
        reg_set_create_key_call(refuse_shared_counts);
    if (option.rfind(LOAD_FONT, 0) == 0) {
        std::string font = option.substr(sizeof LOAD_FONT - 1);
        size_t bar = font.find('|');
        if (!add_font(font.substr(0, bar).c_str(), font.substr(bar + 1).c_str()))
            std::printf("[font not loaded]\n");
    }
    bool removed = uninstall_product(product);
    std::printf("[removed %d]\n", removed ? 1 : 0);
    std::fflush(stdout);
    return true;
}

// --- the parent ------------------------------------------------------------------

class UninstallProduct : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!child_mode().empty())
            return;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        product_ = std::string("QV Removal ") + test->name();
        raw_delete_tree(HKEY_LOCAL_MACHINE, key());
        folder_ = create_scratch_folder("qv_removal");
        ASSERT_FALSE(folder_.empty());
        app_ = folder_ + "\\App";
        make_folder(app_);
        trace_ = folder_ + "\\trace.txt";
    }
    void TearDown() override
    {
        if (!child_mode().empty())
            return;
        raw_delete_tree(HKEY_LOCAL_MACHINE, key());
        if (!folder_.empty())
            raw_remove_tree(folder_);
    }

    std::string key() const { return UNINSTALL_KEYS + product_; }
    void set_string(const std::string& name, const std::string& text)
    {
        raw_set_string(HKEY_LOCAL_MACHINE, key(), name, text);
    }
    void set_flags(DWORD flags) { raw_set_dword(HKEY_LOCAL_MACHINE, key(), "ProductFlags", flags); }
    std::string value(const std::string& name) const { return raw_string(HKEY_LOCAL_MACHINE, key(), name); }
    bool registered() const { return raw_key_exists(HKEY_LOCAL_MACHINE, key()); }

    // A product in app_ whose batches append "pre" and "post" to trace_.
    void register_product(DWORD flags)
    {
        set_string("DisplayName", product_);
        set_string("InstallLocation", app_);
        set_flags(flags);
        set_string("UninstallBatch1", "echo pre>>\"" + trace_ + "\"");
        set_string("UninstallBatch2", "echo post>>\"" + trace_ + "\"");
    }

    // Runs the removal of the product in a child and returns what it printed.
    std::string remove(bool automatic, const std::string& option = "")
    {
        CapturedRun run = run_this_test_as_child(std::string(automatic ? "a" : "i") + "|" + product_ + "|" + option);
        return child_test_output(run);
    }

    std::string product_;
    std::string folder_;
    std::string app_;
    std::string trace_;
};

TEST_F(UninstallProduct, AnUnknownProductIsReportedAndNothingIsCreated)
{
    if (run_child_removal())
        return;
    EXPECT_EQ(remove(false), as_console_text("No product named '" + product_ + "' is installed.\n[removed 0]\n"));
    EXPECT_FALSE(registered());
}

TEST_F(UninstallProduct, TheConfirmationWarnsAboutPersonalFilesOnlyWhenTheDirectoryGoes)
{
    if (run_child_removal())
        return;
    raw_write(app_ + "\\a.txt", "a");
    raw_write(app_ + "\\Uninstall.DAT", app_ + "\\a.txt\r\n");
    const std::string warning = "WARNING: you should first move any personal files located in:\r\n" + app_ +
                                "\r\n\r\nThis directory will be completely removed.\r\n\r\n";
    for (DWORD flags : {0u, static_cast<unsigned>(FLAG_REMOVE_DIRECTORY)}) {
        SCOPED_TRACE(flags);
        register_product(flags);
        // Nobody answers the child's question: No, and the run ends there.
        EXPECT_EQ(remove(false), as_console_text("\r\nThis will uninstall " + product_ + ".\r\n\r\n" +
                                                 (flags ? warning : "") + "Do you wish to proceed? (Y/N) No\n"));
        EXPECT_TRUE(raw_exists(app_ + "\\a.txt"));
        EXPECT_TRUE(value("UninstallBatch1") != "(missing)");
        EXPECT_FALSE(raw_exists(trace_));
    }
}

// With FLAG_AUTOMATIC_UNINSTALL nothing is asked although the run is not
// automatic (the child cannot answer: a question would end it).
TEST_F(UninstallProduct, ACompleteRunLeavesNothingOfTheProduct)
{
    if (run_child_removal())
        return;
    const std::string id = std::to_string(GetCurrentProcessId());
    register_product(FLAG_AUTOMATIC_UNINSTALL | FLAG_ASK_PER_FONT | FLAG_REMOVE_DIRECTORY);

    // A font that was not loaded in this session: its file goes, so it counts as removed.
    const std::string font_file = "qv_removal_mono_" + id + ".ttf";
    const std::string font_path = shell_folder("Fonts") + "\\" + font_file;
    raw_write(font_path, "not really a font");
    raw_set_string(HKEY_LOCAL_MACHINE, FONTS_KEY, "QV Mono (TrueType)", font_file);
    set_string("ProductFonts", "\"QV Mono\" \"" + font_file + "\" ");

    // Listed files, with every kind of line end; one of them is gone already.
    make_folder(app_ + "\\bin");
    make_folder(app_ + "\\bin\\tools");
    make_folder(app_ + "\\data");
    raw_write(app_ + "\\a.txt", "a");
    raw_write(app_ + "\\bin\\tools\\b.dll", "b", FILE_ATTRIBUTE_READONLY);
    raw_write(app_ + "\\data\\personal.txt", "not listed");
    raw_write(app_ + "\\Install.LOG", "log");
    const std::string menu = shell_folder("Start Menu") + "\\Programs\\" + product_;
    make_folder(menu);
    make_folder(menu + "\\Tools");
    raw_write(menu + "\\Tools\\Run.lnk", "link");
    raw_write(app_ + "\\Uninstall.DAT", app_ + "\\a.txt\n" + app_ + "\\bin\\tools\\b.dll\r" + app_ + "\\gone.txt\n\r" +
                                           menu + "\\Tools\\Run.lnk");
    set_string("ProductStartMenu", "Programs\\" + product_ + "\\Tools");

    // Shared files: one still used by others, one used up, one never counted.
    const std::string shared = folder_ + "\\Shared";
    make_folder(shared);
    make_folder(folder_ + "\\Other");
    const std::string used = folder_ + "\\Other\\s3.dll";
    raw_write(used, "3");
    raw_write(shared + "\\s1.dll", "1");
    raw_write(shared + "\\s0.dll", "0");
    raw_set_dword(HKEY_LOCAL_MACHINE, COUNTS_KEY, used, 3);
    raw_set_dword(HKEY_LOCAL_MACHINE, COUNTS_KEY, shared + "\\s1.dll", 1);
    set_string("SharedPath", shared);
    set_string("SharedFiles", "\"s1.dll\";\"s0.dll\";\"" + used + "\"");

    // The product's own key: its company goes where nothing else is left in it.
    const std::string company = "Software\\QV Company " + id;
    raw_create_key(HKEY_LOCAL_MACHINE, company + "\\Tool");
    raw_create_key(HKEY_CURRENT_USER, company + "\\Tool");
    raw_set_string(HKEY_CURRENT_USER, company, "Other", "stays");
    set_string("ProductRegistry", company.substr(9) + "\\Tool");

    EXPECT_EQ(remove(false), as_console_text("\n"
                                             "Deleted font QV Mono\r\n"
                                             "Deleted " + app_ + "\\a.txt\r\n"
                                             "Deleted " + app_ + "\\bin\\tools\\b.dll\r\n"
                                             "Deleted " + menu + "\\Tools\\Run.lnk\r\n"
                                             "Deleted " + menu + "\\Tools\r\n"
                                             "Deleted " + menu + "\r\n"
                                             "Deleted " + shared + "\\s1.dll\r\n"
                                             "Deleted " + shared + "\\s0.dll\r\n"
                                             "\n"
                                             "Removed " + shared + "\r\n"
                                             "Expunged " + app_ + "\r\n\r\n"
                                             "\n" +
                                             product_ + SUCCESS + "[removed 1]\n"));
    EXPECT_EQ(raw_file_text(trace_), "pre\r\npost\r\n");
    EXPECT_FALSE(raw_exists("C:\\ZMITBF.BAT"));
    EXPECT_FALSE(registered());
    EXPECT_FALSE(raw_exists(font_path));
    EXPECT_EQ(raw_string(HKEY_LOCAL_MACHINE, FONTS_KEY, "QV Mono (TrueType)"), "(missing)");
    EXPECT_FALSE(raw_exists(app_));
    EXPECT_FALSE(raw_exists(menu));
    EXPECT_TRUE(raw_exists(shell_folder("Start Menu") + "\\Programs"));
    EXPECT_FALSE(raw_exists(shared));
    EXPECT_TRUE(raw_exists(used));
    EXPECT_EQ(raw_value(HKEY_LOCAL_MACHINE, COUNTS_KEY, used).bytes, std::string("\x02\0\0\0", 4));
    EXPECT_FALSE(raw_value(HKEY_LOCAL_MACHINE, COUNTS_KEY, shared + "\\s1.dll").exists);
    EXPECT_FALSE(raw_value(HKEY_LOCAL_MACHINE, COUNTS_KEY, shared + "\\s0.dll").exists);
    EXPECT_FALSE(raw_key_exists(HKEY_LOCAL_MACHINE, company));
    EXPECT_FALSE(raw_key_exists(HKEY_CURRENT_USER, company + "\\Tool"));
    EXPECT_EQ(raw_string(HKEY_CURRENT_USER, company, "Other"), "stays");
    EXPECT_TRUE(raw_key_exists(HKEY_CURRENT_USER, "Software"));

    raw_delete_tree(HKEY_CURRENT_USER, company);
    raw_delete_tree(HKEY_LOCAL_MACHINE, company);
    if (raw_exists(menu))
        raw_remove_tree(menu);
    raw_delete_value(HKEY_LOCAL_MACHINE, COUNTS_KEY, used);
}

// The first run cannot delete a file that another process holds; the second,
// with the file released, finishes. Neither the pre-uninstallation batch nor the
// shared count is done twice, and the start menu is left alone for a folder that
// does not begin with "Programs\" exactly.
TEST_F(UninstallProduct, ARunWithProblemsLeavesExactlyWhatALaterRunFinishes)
{
    if (run_child_removal())
        return;
    register_product(0);
    raw_write(app_ + "\\held.txt", "held");
    raw_write(app_ + "\\b.txt", "b");
    raw_write(app_ + "\\Install.LOG", "log");
    raw_write(app_ + "\\Uninstall.DAT", app_ + "\\held.txt\r\n" + app_ + "\\b.txt\r\n");
    const std::string shared = folder_ + "\\Shared";
    make_folder(shared);
    const std::string counted = shared + "\\s3.dll";
    raw_write(counted, "3");
    raw_set_dword(HKEY_LOCAL_MACHINE, COUNTS_KEY, counted, 3);
    set_string("SharedPath", shared);
    set_string("SharedFiles", "\"s3.dll\"");
    const std::string menu = shell_folder("Start Menu") + "\\Programs\\" + product_;
    make_folder(menu);
    set_string("ProductStartMenu", "programs\\" + product_);

    HeldFile held(app_ + "\\held.txt");
    EXPECT_EQ(remove(true), as_console_text("\nDeleted " + app_ + "\\b.txt\r\n\n" +
                                            problems_report(product_, "Unable to delete \"" + app_ + "\\held.txt\"\r\n") +
                                            "[removed 0]\n"));
    EXPECT_EQ(raw_file_text(app_ + "\\Uninstall.DAT"), app_ + "\\held.txt\r\n");
    EXPECT_FALSE(raw_exists(app_ + "\\Install.LOG"));
    EXPECT_TRUE(registered());
    EXPECT_EQ(value("UninstallBatch1"), "(missing)");
    EXPECT_NE(value("UninstallBatch2"), "(missing)");
    EXPECT_EQ(value("SharedFiles"), "(missing)");
    EXPECT_EQ(raw_value(HKEY_LOCAL_MACHINE, COUNTS_KEY, counted).bytes, std::string("\x02\0\0\0", 4));
    EXPECT_EQ(raw_file_text(trace_), "pre\r\n");

    held.release();
    EXPECT_EQ(remove(true), as_console_text("Deleted " + app_ + "\\held.txt\r\n\n\n" + product_ + SUCCESS +
                                            "[removed 1]\n"));
    EXPECT_EQ(raw_file_text(trace_), "pre\r\npost\r\n");
    EXPECT_EQ(raw_value(HKEY_LOCAL_MACHINE, COUNTS_KEY, counted).bytes, std::string("\x02\0\0\0", 4));
    EXPECT_FALSE(registered());
    EXPECT_FALSE(raw_exists(app_ + "\\Uninstall.DAT"));
    EXPECT_TRUE(raw_exists(menu));

    RemoveDirectoryA(menu.c_str());
    raw_delete_value(HKEY_LOCAL_MACHINE, COUNTS_KEY, counted);
}

// Sans cannot be removed: the system does not unload it and its file is held.
// The font loaded in the removing process is unloaded; the one that is not
// loaded goes with its file.
TEST_F(UninstallProduct, AFontThatStaysIsKeptInTheWrittenBackForm)
{
    if (run_child_removal())
        return;
    register_product(0);
    const std::string id = std::to_string(GetCurrentProcessId());
    const std::string fonts = shell_folder("Fonts") + "\\";
    const std::string loaded = "qv_removal_loaded_" + id + ".ttf";
    const std::string sans = "qv_removal_sans_" + id + ".ttf";
    const std::string mono = "qv_removal_mono_" + id + ".ttf";
    ASSERT_TRUE(CopyFileA("Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans.ttf", (fonts + loaded).c_str(), FALSE))
        << "the font of Debian's fonts-dejavu-core";
    raw_write(fonts + sans, "sans");
    raw_write(fonts + mono, "mono");
    for (const char* name : {"QV Sans (TrueType)", "QV Mono (TrueType)"})
        raw_set_string(HKEY_LOCAL_MACHINE, FONTS_KEY, name, "recorded");
    set_string("ProductFonts", "\"QV Loaded\" \"" + loaded + "\" \r\n\t\"QV Sans\"  \"" + sans + "\" \"QV Mono\" \"" +
                                   mono + "\" ");

    HeldFile held(fonts + sans);
    EXPECT_EQ(remove(true, LOAD_FONT + std::string("QV Loaded|") + loaded),
              as_console_text("\nDeleted font QV Loaded\r\nDeleted font QV Mono\r\n\n" +
                              problems_report(product_, "Failed to remove font " + sans + "\r\n") + "[removed 0]\n"));
    held.release();
    EXPECT_EQ(value("ProductFonts"), "\"QV Sans\" \"" + sans + "\" ");
    EXPECT_FALSE(raw_exists(fonts + loaded));
    EXPECT_FALSE(raw_exists(fonts + mono));
    EXPECT_TRUE(raw_exists(fonts + sans));
    EXPECT_EQ(raw_string(HKEY_LOCAL_MACHINE, FONTS_KEY, "QV Loaded (TrueType)"), "(missing)");
    EXPECT_EQ(raw_string(HKEY_LOCAL_MACHINE, FONTS_KEY, "QV Mono (TrueType)"), "(missing)");
    EXPECT_EQ(raw_string(HKEY_LOCAL_MACHINE, FONTS_KEY, "QV Sans (TrueType)"), "recorded");
    EXPECT_TRUE(registered());

    DeleteFileA((fonts + sans).c_str());
    raw_delete_value(HKEY_LOCAL_MACHINE, FONTS_KEY, "QV Sans (TrueType)");
}

// Written in another letter case and with a trailing backslash; nothing of it
// is removed, the run is incomplete and the product stays registered.
TEST_F(UninstallProduct, TheProgramFilesFolderIsNeverExpunged)
{
    if (run_child_removal())
        return;
    const std::string program_files = raw_string(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                                                 "ProgramFilesDir");
    const std::string sentinel = program_files + "\\qv_removal_" + std::to_string(GetCurrentProcessId()) + ".txt";
    raw_write(sentinel, "stays");
    std::string location = program_files + "\\";
    for (char& c : location)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    register_product(FLAG_AUTOMATIC_UNINSTALL | FLAG_REMOVE_DIRECTORY);
    set_string("InstallLocation", location);
    EXPECT_EQ(remove(false), as_console_text("\n\n" + problems_report(product_, "The directory " + location +
                                                                                  " cannot be expunged.\r\n") +
                                             "[removed 0]\n"));
    EXPECT_TRUE(raw_exists(sentinel));
    EXPECT_TRUE(registered());
    EXPECT_NE(value("UninstallBatch2"), "(missing)");
    EXPECT_EQ(raw_file_text(trace_), "pre\r\n");
    DeleteFileA(sentinel.c_str());
}

TEST_F(UninstallProduct, SharedCountsThatCannotBeOpenedStayListed)
{
    if (run_child_removal())
        return;
    register_product(0);
    const std::string shared = folder_ + "\\Shared";
    make_folder(shared);
    raw_write(shared + "\\s1.dll", "1");
    raw_set_dword(HKEY_LOCAL_MACHINE, COUNTS_KEY, shared + "\\s1.dll", 1);
    set_string("SharedPath", shared);
    set_string("SharedFiles", "\"s1.dll\"");
    EXPECT_EQ(remove(true, REFUSE_COUNTS),
              as_console_text("\n\n" + problems_report(product_, "REGISTRY ERROR: Unable to decrement common file "
                                                                 "reference counts.\r\n\r\n") +
                              "[removed 0]\n"));
    EXPECT_EQ(value("SharedFiles"), "\"s1.dll\"");
    EXPECT_EQ(raw_value(HKEY_LOCAL_MACHINE, COUNTS_KEY, shared + "\\s1.dll").bytes, std::string("\x01\0\0\0", 4));
    EXPECT_TRUE(raw_exists(shared + "\\s1.dll"));
    raw_delete_value(HKEY_LOCAL_MACHINE, COUNTS_KEY, shared + "\\s1.dll");
}

// The batch file cannot be written into a directory that does not exist.
TEST_F(UninstallProduct, APreUninstallationBatchThatCannotStartIsFatal)
{
    if (run_child_removal())
        return;
    register_product(0);
    set_string("InstallLocation", folder_ + "\\missing");
    EXPECT_EQ(remove(true), as_console_text("\r\n\r\nFATAL ERROR: Unable to run the pre-uninstallation batch.  "
                                            "The uninstaller must abort.\r\n\r\nPress any key to exit.\r\n"));
    EXPECT_NE(value("UninstallBatch1"), "(missing)");
    EXPECT_TRUE(registered());
}

// --- the key chain, in this process: it prints nothing -----------------------------

class KeyChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        top_ = "QV Chain " + std::to_string(GetCurrentProcessId());
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            raw_delete_tree(root, "Software\\" + top_);
    }
    void TearDown() override
    {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            raw_delete_tree(root, "Software\\" + top_);
        EXPECT_TRUE(reg_current_key == nullptr);
    }
    std::string top_;
};

TEST_F(KeyChain, TheProductKeyGoesWithEverythingBelowItItsParentsOnlyWhenEmpty)
{
    const std::string product = "Software\\" + top_ + "\\Company\\Product";
    raw_set_string(HKEY_CURRENT_USER, product, "Setting", "x");
    raw_create_key(HKEY_CURRENT_USER, "Software\\" + top_ + "\\Other");
    delete_registry_key_chain(String((top_ + "\\Company\\Product").c_str()), true /*current_user*/);
    EXPECT_FALSE(raw_key_exists(HKEY_CURRENT_USER, "Software\\" + top_ + "\\Company"));
    EXPECT_TRUE(raw_key_exists(HKEY_CURRENT_USER, "Software\\" + top_ + "\\Other"));

    // The same under the machine's root, which holds nothing else: all of it goes.
    raw_create_key(HKEY_LOCAL_MACHINE, product);
    delete_registry_key_chain(String((top_ + "\\Company\\Product").c_str()), false /*current_user*/);
    EXPECT_FALSE(raw_key_exists(HKEY_LOCAL_MACHINE, "Software\\" + top_));
    EXPECT_TRUE(raw_key_exists(HKEY_LOCAL_MACHINE, "Software"));

    // The keys the product made below its own go with it, and so do the
    // parents left empty.
    raw_set_string(HKEY_LOCAL_MACHINE, product + "\\Window\\Recent", "File", "notes.txt");
    delete_registry_key_chain(String((top_ + "\\Company\\Product").c_str()), false /*current_user*/);
    EXPECT_FALSE(raw_key_exists(HKEY_LOCAL_MACHINE, "Software\\" + top_));
}

TEST_F(KeyChain, AtMostTwentyKeysGo)
{
    std::string path = top_;
    for (int level = 1; level <= 21; ++level)
        path += "\\K" + std::to_string(level);
    raw_create_key(HKEY_CURRENT_USER, "Software\\" + path);
    delete_registry_key_chain(String(path.c_str()), true /*current_user*/);
    // 22 keys: the top one and K1 are left.
    EXPECT_TRUE(raw_key_exists(HKEY_CURRENT_USER, "Software\\" + top_ + "\\K1"));
    EXPECT_FALSE(raw_key_exists(HKEY_CURRENT_USER, "Software\\" + top_ + "\\K1\\K2"));
}

} // namespace
