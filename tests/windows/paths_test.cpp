// Directories, whole files, the system's directories and child processes,
// against real files under Wine.
#include "system/directories.h"
#include "system/module.h"
#include "system/path_text.h"
#include "system/process.h"
#include "system/system_directories.h"
#include "system/whole_files.h"
#include "captured_run.h"
#include "tests/common/console_text.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// --- raw system helpers, independent of the code under test -----------------

bool raw_is_directory(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string raw_current_directory()
{
    char buffer[1024];
    DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    EXPECT_TRUE(length > 0 && length < sizeof buffer);
    return std::string(buffer, length);
}

std::string raw_windows_directory()
{
    char buffer[MAX_PATH];
    UINT length = GetWindowsDirectoryA(buffer, MAX_PATH);
    EXPECT_TRUE(length > 0 && length < MAX_PATH);
    return std::string(buffer, length);
}

std::string raw_module_file_name()
{
    char buffer[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    EXPECT_TRUE(length > 0 && length < MAX_PATH);
    return std::string(buffer, length);
}

// A drive letter that names no drive.
char missing_drive_letter()
{
    for (char letter = 'Q'; letter <= 'Y'; ++letter) {
        char root[] = {letter, ':', '\\', 0};
        if (GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR)
            return letter;
    }
    ADD_FAILURE() << "every drive letter from Q to Y is in use";
    return 0;
}

// Each test works in a fresh folder below the system's temporary directory,
// starts and ends with the current directory where it was, and removes the
// folder with everything in it afterwards. A child run makes no folder: it
// ends without tearing down.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        original_directory_ = raw_current_directory();
        if (!child_mode().empty())
            return;
        folder_ = create_scratch_folder("qv_paths_test");
        ASSERT_FALSE(folder_.empty());
    }

    void TearDown() override
    {
        SetCurrentDirectoryA(original_directory_.c_str());
        for (const std::string& extra : extra_trees_) {
            if (raw_exists(extra))
                raw_remove_tree(extra);
        }
        if (!folder_.empty())
            raw_remove_tree(folder_);
    }

    std::string path(const std::string& name) const { return folder_ + "\\" + name; }

    // A tree outside the folder that TearDown removes as well.
    std::string outside_tree(const std::string& path)
    {
        extra_trees_.push_back(path);
        return path;
    }

    std::string folder_;
    std::string original_directory_;
    std::vector<std::string> extra_trees_;
};

// --- directories ---------------------------------------------------------------

TEST_F(PathsTest, CreateDirectoryTreeMakesEveryMissingLevel)
{
    struct Case {
        const char* relative; // to the test folder
        const char* made;     // the directory that must exist afterwards
    };
    const Case cases[] = {
        {"one", "one"},
        {"a\\b\\c\\d", "a\\b\\c\\d"},
        {"a\\b\\e", "a\\b\\e"}, // below a directory that exists
        {"trail\\ing\\", "trail\\ing"},
        {"more\\trailing\\\\\\", "more\\trailing"},
        {"twice\\\\inner", "twice\\inner"},
        {"Program Files\\Maker Name\\Product 2.0", "Program Files\\Maker Name\\Product 2.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        std::string full = path(c.relative);
        EXPECT_TRUE(create_directory_tree(full.c_str()));
        EXPECT_TRUE(raw_is_directory(path(c.made)));
        EXPECT_TRUE(create_directory_tree(full.c_str())) << "an existing directory is a success";
    }
    EXPECT_EQ(original_directory_, raw_current_directory());
}

// A path typed with a trailing backslash is a success once the directory
// stands, also when every level of it had to be made.
TEST_F(PathsTest, CreateDirectoryTreeWithTrailingBackslashReportsTheSuccess)
{
    std::string typed = path("Maker\\Product\\");
    ASSERT_FALSE(raw_exists(path("Maker")));
    EXPECT_TRUE(create_directory_tree(typed.c_str()));
    EXPECT_TRUE(raw_is_directory(path("Maker\\Product")));
    EXPECT_TRUE(directory_exists(typed.c_str()));

    create_directory_tree_or_die(path("Other\\Product\\").c_str()); // must not end the program
    EXPECT_TRUE(raw_is_directory(path("Other\\Product")));
}

TEST_F(PathsTest, CreateDirectoryTreeFails)
{
    raw_write(path("file.txt"), "in the way");
    char letter = missing_drive_letter();
    ASSERT_NE(0, letter);
    const std::string drive(1, letter);
    const std::string refused[] = {
        path("file.txt"),
        path("file.txt\\sub\\deeper"),
        drive + ":\\a\\b\\c", // a drive that does not exist is its own parent: no endless descent
        drive + ":\\",
        drive + ":",
        drive + ":relative",
        "",
    };
    for (const std::string& p : refused) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(create_directory_tree(p.c_str()));
    }
    EXPECT_FALSE(create_directory_tree(nullptr));
    EXPECT_EQ("in the way", raw_file_text(path("file.txt")));
    EXPECT_FALSE(drive_available(letter));
}

TEST_F(PathsTest, CreateDirectoryTreeOfThousandsOfLevelsFailsWithoutEndingTheProgram)
{
    // 30,000 folders deep, 60 KB: far beyond any path the system takes. The
    // answer is a failure, not a stack that runs out.
    std::string deep = path("deep");
    for (int i = 0; i < 30000; ++i)
        deep += "\\a";
    EXPECT_FALSE(create_directory_tree(deep.c_str()));
    EXPECT_EQ(original_directory_, raw_current_directory());
}

TEST_F(PathsTest, DirectoryExistsLeavesTheCurrentDirectoryAsItWas)
{
    ASSERT_TRUE(CreateDirectoryA(path("sub").c_str(), nullptr));
    raw_write(path("file.txt"), "x");
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    const std::string here = raw_current_directory();

    struct Case {
        std::string path;
        bool exists;
    };
    const Case cases[] = {
        {folder_, true},
        {path("sub"), true},
        {path("sub\\"), true},
        {"sub", true}, // relative to the current directory
        {"c:\\", true},
        {path("missing"), false},
        {path("file.txt"), false},
        {std::string(1, missing_drive_letter()) + ":\\", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.exists, directory_exists(c.path.c_str()));
        EXPECT_EQ(here, raw_current_directory());
    }
    EXPECT_FALSE(directory_exists(nullptr));
}

TEST_F(PathsTest, DriveAvailable)
{
    EXPECT_TRUE(drive_available('C'));
    EXPECT_TRUE(drive_available('c'));
    char letter = missing_drive_letter();
    ASSERT_NE(0, letter);
    EXPECT_FALSE(drive_available(letter));
}

TEST_F(PathsTest, RemoveDirectoryTakesOneEmptyDirectory)
{
    ASSERT_TRUE(CreateDirectoryA(path("empty").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(path("full").c_str(), nullptr));
    raw_write(path("full\\f.txt"), "x");
    ASSERT_TRUE(CreateDirectoryA(path("slash").c_str(), nullptr));

    EXPECT_TRUE(remove_directory(path("empty").c_str()));
    EXPECT_FALSE(raw_exists(path("empty")));
    EXPECT_TRUE(remove_directory(path("slash\\").c_str()));
    EXPECT_FALSE(raw_exists(path("slash")));
    EXPECT_FALSE(remove_directory(path("full").c_str()));
    EXPECT_TRUE(raw_exists(path("full\\f.txt")));
    EXPECT_FALSE(remove_directory(path("missing").c_str()));

    // Three characters or fewer are refused before the system is asked.
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    ASSERT_TRUE(CreateDirectoryA(path("abc").c_str(), nullptr));
    EXPECT_FALSE(remove_directory("abc"));
    EXPECT_TRUE(raw_is_directory(path("abc")));
    EXPECT_FALSE(remove_directory(nullptr));
}

TEST_F(PathsTest, RemoveDirectoryTreeDeletesEverything)
{
    std::string top = path("tree");
    ASSERT_TRUE(CreateDirectoryA(top.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((top + "\\sub").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((top + "\\sub\\deeper").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((top + "\\empty").c_str(), nullptr));
    raw_write(top + "\\plain.txt", "plain");
    raw_write(top + "\\no extension", "x");
    raw_write(top + "\\sub\\readonly.dll", "ro", FILE_ATTRIBUTE_READONLY);
    raw_write(top + "\\sub\\deeper\\hidden.sys", "hs",
              FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
    raw_write(path("beside.txt"), "stays");

    EXPECT_TRUE(remove_directory_tree(top.c_str()));
    EXPECT_FALSE(raw_exists(top));
    EXPECT_EQ("stays", raw_file_text(path("beside.txt")));

    // With a trailing backslash.
    ASSERT_TRUE(CreateDirectoryA(path("again").c_str(), nullptr));
    raw_write(path("again\\f.txt"), "x");
    EXPECT_TRUE(remove_directory_tree(path("again\\").c_str()));
    EXPECT_FALSE(raw_exists(path("again")));

    EXPECT_FALSE(remove_directory_tree(path("missing").c_str()));
    EXPECT_FALSE(remove_directory_tree(nullptr));
}

TEST_F(PathsTest, RemoveDirectoryTreeGoesOnAfterAFailingEntry)
{
    std::string top = path("tree");
    ASSERT_TRUE(CreateDirectoryA(top.c_str(), nullptr));
    raw_write(top + "\\a.txt", "a");
    raw_write(top + "\\held.txt", "held");
    raw_write(top + "\\z.txt", "z");
    HANDLE held = CreateFileA((top + "\\held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    EXPECT_FALSE(remove_directory_tree(top.c_str()));
    EXPECT_FALSE(raw_exists(top + "\\a.txt"));
    EXPECT_FALSE(raw_exists(top + "\\z.txt"));
    EXPECT_TRUE(raw_exists(top + "\\held.txt"));
    CloseHandle(held);
    EXPECT_TRUE(remove_directory_tree(top.c_str()));
    EXPECT_FALSE(raw_exists(top));
}

// A drive letter made to stand for the test folder, so that refusing a drive
// root can be watched without putting a real drive at risk. Its letters (H to
// P) are apart from those that missing_drive_letter picks, as tests run at the
// same time. Wine keeps its drives in its mount manager, which defines a
// drive over a Unix directory; Windows takes DefineDosDeviceA.
class SubstitutedDrive {
public:
    explicit SubstitutedDrive(const std::string& target)
    {
        for (char letter = 'P'; letter >= 'H' && !letter_; --letter) {
            char root[] = {letter, ':', '\\', 0};
            if (GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR)
                letter_ = letter;
        }
        if (!letter_)
            return;
        using UnixFileName = char*(CDECL*)(const WCHAR*);
        auto unix_file_name = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
        if (unix_file_name) {
            std::wstring wide(target.begin(), target.end());
            char* unix_path = unix_file_name(wide.c_str());
            if (unix_path) {
                wine_ = true;
                defined_ = define_wine_drive(unix_path);
                HeapFree(GetProcessHeap(), 0, unix_path);
            }
        } else {
            defined_ = DefineDosDeviceA(0, device().c_str(), target.c_str()) != 0;
        }
    }
    ~SubstitutedDrive()
    {
        if (!defined_)
            return;
        if (wine_)
            define_wine_drive(nullptr);
        else
            DefineDosDeviceA(DDD_REMOVE_DEFINITION, device().c_str(), nullptr);
    }
    SubstitutedDrive(const SubstitutedDrive&) = delete;
    SubstitutedDrive& operator=(const SubstitutedDrive&) = delete;

    bool defined() const { return defined_; }
    std::string device() const { return std::string(1, letter_) + ":"; }

private:
    // Wine's request to define (or, without a Unix path, remove) a drive: a
    // 32-byte head (size, drive type, file system, serial, device number,
    // letter, offsets of the mount point, the device and the label) and the
    // Unix path behind it.
    bool define_wine_drive(const char* unix_path)
    {
        const DWORD define_unix_drive = CTL_CODE('m', 32, METHOD_BUFFERED,
                                                 FILE_READ_ACCESS | FILE_WRITE_ACCESS);
        std::string request(32, '\0');
        if (unix_path) {
            request.append(unix_path);
            request.push_back('\0');
        }
        auto put = [&request](size_t at, auto value) {
            std::memcpy(&request[at], &value, sizeof value);
        };
        put(0, static_cast<ULONG>(request.size()));
        put(4, static_cast<ULONG>(unix_path ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR));
        put(24, static_cast<WCHAR>(letter_ - 'A' + 'a'));
        put(26, static_cast<USHORT>(unix_path ? 32 : 0));
        HANDLE manager = CreateFileA("\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                     nullptr);
        if (manager == INVALID_HANDLE_VALUE)
            return false;
        DWORD got = 0;
        BOOL done = DeviceIoControl(manager, define_unix_drive, &request[0],
                                    static_cast<DWORD>(request.size()), nullptr, 0, &got, nullptr);
        CloseHandle(manager);
        return done != 0;
    }

    char letter_ = 0;
    bool wine_ = false;
    bool defined_ = false;
};

TEST_F(PathsTest, RemoveDirectoryTreeNeverEmptiesADriveRoot)
{
    raw_write(path("canary.txt"), "alive");
    ASSERT_TRUE(CreateDirectoryA(path("sub").c_str(), nullptr));
    raw_write(path("sub\\canary.txt"), "alive");
    SubstitutedDrive drive(folder_);
    ASSERT_TRUE(drive.defined()) << "DefineDosDeviceA failed: " << GetLastError();
    ASSERT_EQ("alive", raw_file_text(drive.device() + "\\canary.txt"));

    const std::string d = drive.device();
    const std::string spellings[] = {
        d + "\\", d, d + "\\\\", d + "\\\\\\", d + "\\.", d + "\\.\\", d + "\\sub\\..",
        d + "/", d + "\\sub\\..\\",
    };
    for (const std::string& root : spellings) {
        SCOPED_TRACE(root);
        EXPECT_FALSE(remove_directory_tree(root.c_str()));
        EXPECT_EQ("alive", raw_file_text(path("canary.txt")));
        EXPECT_EQ("alive", raw_file_text(path("sub\\canary.txt")));
    }

    // Texts of three characters or fewer, relative to the current directory.
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    ASSERT_TRUE(CreateDirectoryA(path("abc").c_str(), nullptr));
    raw_write(path("abc\\canary.txt"), "alive");
    for (const char* text : {"abc", ".", "", "\\"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(remove_directory_tree(text));
        EXPECT_EQ("alive", raw_file_text(path("abc\\canary.txt")));
        EXPECT_EQ("alive", raw_file_text(path("canary.txt")));
    }
}

TEST_F(PathsTest, RemoveDirectoryTreeRefusesTheWindowsDirectory)
{
    const std::string windows = raw_windows_directory();
    const std::string name = "qv_paths_test_" + std::to_string(GetCurrentProcessId());
    const std::string inside = outside_tree(windows + "\\" + name);
    // Merely named like the start of the Windows directory.
    const std::string alike = outside_tree(windows + name);
    for (const std::string& tree : {inside, alike}) {
        ASSERT_TRUE(CreateDirectoryA(tree.c_str(), nullptr)) << tree;
        raw_write(tree + "\\canary.txt", "alive");
    }

    std::string upper = inside;
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    std::string slashed = inside;
    for (char& c : slashed)
        c = c == '\\' ? '/' : c;
    // Spellings that do not start with the Windows directory's own name.
    const std::string dotted = windows.substr(0, 2) + "\\." + windows.substr(2) + "\\" + name;
    const std::string climbing = windows.substr(0, 3) + "qv_nowhere\\..\\" + windows.substr(3) + "\\" + name;
    const std::string refused[] = {inside, inside + "\\", upper, slashed, dotted, climbing, alike};
    for (const std::string& p : refused) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(remove_directory_tree(p.c_str()));
        EXPECT_EQ("alive", raw_file_text(inside + "\\canary.txt"));
        EXPECT_EQ("alive", raw_file_text(alike + "\\canary.txt"));
    }
}

TEST_F(PathsTest, DeleteFileClearsTheAttributesThatKeepAFile)
{
    struct Case {
        const char* name;
        DWORD attributes;
    };
    const Case cases[] = {
        {"plain.txt", 0},
        {"readonly.txt", FILE_ATTRIBUTE_READONLY},
        {"hidden.txt", FILE_ATTRIBUTE_HIDDEN},
        {"all.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        raw_write(path(c.name), "x", c.attributes);
        EXPECT_TRUE(delete_file(path(c.name).c_str()));
        EXPECT_FALSE(raw_exists(path(c.name)));
    }
    EXPECT_FALSE(delete_file(path("missing.txt").c_str()));
    EXPECT_FALSE(delete_file(nullptr));
    ASSERT_TRUE(CreateDirectoryA(path("dir").c_str(), nullptr));
    EXPECT_FALSE(delete_file(path("dir").c_str()));
    EXPECT_TRUE(raw_is_directory(path("dir")));
}

// --- whole files -----------------------------------------------------------------

// Bytes that a text-mode stream would change: line ends both ways, a lone CR,
// the end-of-file mark ^Z and high characters.
const std::string TRICKY = "one\r\ntwo\nthree\rfour\x1a" "five\xe9\xff\r\n";

TEST_F(PathsTest, FileExistsAndSize)
{
    raw_write(path("empty.txt"), "");
    raw_write(path("data.bin"), TRICKY);
    raw_write(path("readonly.txt"), "abc", FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(CreateDirectoryA(path("dir").c_str(), nullptr));

    struct Case {
        std::string name;
        bool exists;
        int size;
    };
    const Case cases[] = {
        {"empty.txt", true, 0},
        {"data.bin", true, static_cast<int>(TRICKY.size())},
        {"readonly.txt", true, 3},
        {"missing.txt", false, -1},
        {"dir", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.exists, file_exists(path(c.name).c_str()));
        EXPECT_EQ(c.size, file_size(path(c.name).c_str()));
    }
    EXPECT_FALSE(file_exists(nullptr));
    EXPECT_EQ(-1, file_size(nullptr));
}

TEST_F(PathsTest, ReadFileGivesTheBytesUnchanged)
{
    raw_write(path("data.bin"), TRICKY);
    raw_write(path("empty.txt"), "");

    String out("old content");
    EXPECT_TRUE(read_file(path("data.bin").c_str(), out));
    EXPECT_EQ(TRICKY, std::string(out.c_str(), out.length()));

    out = "old content";
    EXPECT_TRUE(read_file(path("empty.txt").c_str(), out));
    EXPECT_TRUE(out.is_empty());

    out = "old content";
    EXPECT_FALSE(read_file(path("missing.txt").c_str(), out));
    EXPECT_TRUE(out.is_empty());
    EXPECT_FALSE(read_file(nullptr, out));

    std::string large(300000, 'x');
    for (size_t i = 0; i < large.size(); i += 97)
        large[i] = '\n';
    raw_write(path("large.txt"), large);
    EXPECT_TRUE(read_file(path("large.txt").c_str(), out));
    EXPECT_EQ(large, std::string(out.c_str(), out.length()));
}

TEST_F(PathsTest, WriteFileReplacesAndAppendAddsByteForByte)
{
    const std::string file = path("out.txt");
    raw_write(file, "a much longer earlier content that must disappear");
    EXPECT_TRUE(write_file(file.c_str(), TRICKY.c_str()));
    EXPECT_EQ(TRICKY, raw_file_text(file));

    EXPECT_TRUE(append_to_file(file.c_str(), "more\n"));
    EXPECT_TRUE(append_to_file(file.c_str(), ""));
    EXPECT_TRUE(append_to_file(file.c_str(), nullptr));
    EXPECT_EQ(TRICKY + "more\n", raw_file_text(file));

    EXPECT_TRUE(write_file(file.c_str(), nullptr));
    EXPECT_EQ("", raw_file_text(file));

    // Appending creates a missing file.
    const std::string log = path("Install.LOG");
    EXPECT_TRUE(append_to_file(log.c_str(), "first\r\n"));
    EXPECT_TRUE(append_to_file(log.c_str(), "second\r\n"));
    EXPECT_EQ("first\r\nsecond\r\n", raw_file_text(log));

    // Nothing can be created in a directory that does not exist, nor over a
    // file that another handle holds exclusively.
    EXPECT_FALSE(write_file(path("missing\\f.txt").c_str(), "x"));
    EXPECT_FALSE(append_to_file(path("missing\\f.txt").c_str(), "x"));
    EXPECT_FALSE(raw_exists(path("missing")));
    raw_write(path("held.txt"), "keep");
    HANDLE held = CreateFileA(path("held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_FALSE(write_file(path("held.txt").c_str(), "lost"));
    EXPECT_FALSE(append_to_file(path("held.txt").c_str(), "lost"));
    CloseHandle(held);
    EXPECT_EQ("keep", raw_file_text(path("held.txt")));
    EXPECT_FALSE(write_file(nullptr, "x"));
    EXPECT_FALSE(append_to_file(nullptr, "x"));
    EXPECT_FALSE(raw_exists(path("held.txt") + WRITING_SUFFIX));
}

TEST_F(PathsTest, AWriteThatCannotBeCompletedLeavesTheEarlierContent)
{
    // The new content cannot be written beside the file: the file keeps what it held.
    const std::string file = path("Uninstall.DAT");
    raw_write(file, "C:\\App\\earlier.txt\r\n");
    ASSERT_TRUE(CreateDirectoryA((file + WRITING_SUFFIX).c_str(), nullptr));
    EXPECT_FALSE(write_file(file.c_str(), "C:\\App\\later.txt\r\n"));
    EXPECT_EQ("C:\\App\\earlier.txt\r\n", raw_file_text(file));
    ASSERT_TRUE(RemoveDirectoryA((file + WRITING_SUFFIX).c_str()));
    EXPECT_TRUE(write_file(file.c_str(), "C:\\App\\later.txt\r\n"));
    EXPECT_EQ("C:\\App\\later.txt\r\n", raw_file_text(file));
    EXPECT_FALSE(raw_exists(file + WRITING_SUFFIX));
}

// --- the system's directories --------------------------------------------------------

TEST_F(PathsTest, CurrentDirectoryOfAnyLength)
{
    // Lengths around the first request's room of 99 characters.
    const size_t base = folder_.size() + 1;
    for (size_t wanted : {base + 1, size_t(98), size_t(99), size_t(100), size_t(101), size_t(180),
                          size_t(250)}) {
        if (wanted <= base)
            continue;
        SCOPED_TRACE(wanted);
        std::string dir = folder_ + "\\" + std::string(wanted - base, 'd');
        ASSERT_EQ(wanted, dir.size());
        ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr)) << dir;
        ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
        String current = current_directory();
        EXPECT_EQ(raw_current_directory(), current.c_str());
        EXPECT_EQ(wanted, static_cast<size_t>(current.length()));
        ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    }
    EXPECT_EQ(folder_, current_directory().c_str());
}

TEST_F(PathsTest, ModuleWindowsAndTemporaryDirectories)
{
    const std::string program = raw_module_file_name();
    EXPECT_EQ(program, module_file_name().c_str());
    EXPECT_EQ(program.substr(0, program.rfind('\\')), module_directory().c_str());

    // The same once the entry has taken the handle.
    ModuleHandle saved = module_handle;
    module_handle = current_module_handle();
    EXPECT_EQ(program, module_file_name().c_str());
    module_handle = saved;

    EXPECT_EQ(raw_windows_directory(), windows_directory().c_str());

    char temp[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, temp);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    String got = temp_directory();
    EXPECT_EQ(std::string(temp, length), got.c_str());
    EXPECT_EQ('\\', got.last_char());
}

// --- child processes and the fatal ending, run as children of this program -------

// Waits until the file exists, up to a minute; false when it never came.
bool wait_for_file(const std::string& file)
{
    for (int i = 0; i < 600; ++i) {
        if (raw_exists(file))
            return true;
        Sleep(100);
    }
    return false;
}

// In the child: waits, then writes the file named after the mode's colon.
// With "thread:", the first thread ends at once and another one does the work.
DWORD WINAPI late_writer(void* file)
{
    Sleep(2000);
    raw_write(*static_cast<std::string*>(file), "late");
    ExitProcess(0);
}

TEST_F(PathsTest, RunProcessWaitsOnlyWhenAsked)
{
    const std::string mode = child_mode();
    if (!mode.empty()) {
        static std::string file;
        file = mode.substr(mode.find(':') + 1);
        if (mode.rfind("thread:", 0) == 0) {
            CreateThread(nullptr, 0, late_writer, &file, 0, nullptr);
            ExitThread(0);
        }
        late_writer(&file);
    }

    // With RUN_WAIT the child's work is done on return.
    const std::string waited = path("waited.txt");
    {
        ChildMode child("late:" + waited);
        EXPECT_TRUE(run_process(this_test_command().c_str(), RUN_WAIT));
    }
    EXPECT_EQ("late", raw_file_text(waited));

    // Also when the child's first thread ends before the process does.
    const std::string threaded = path("threaded.txt");
    {
        ChildMode child("thread:" + threaded);
        EXPECT_TRUE(run_process(this_test_command().c_str(), RUN_WAIT));
    }
    EXPECT_EQ("late", raw_file_text(threaded));

    // Without it, run_process returns while the child still waits.
    const std::string started = path("started.txt");
    {
        ChildMode child("late:" + started);
        EXPECT_TRUE(run_process(this_test_command().c_str(), 0));
        EXPECT_FALSE(raw_exists(started));
    }
    EXPECT_TRUE(wait_for_file(started));
    Sleep(500); // let the child close the file before the folder goes

    // Through the command interpreter, with a quoted path.
    const std::string echoed = path("echo out.txt");
    const std::string command = "cmd /c echo hello>\"" + echoed + "\"";
    EXPECT_TRUE(run_process(command.c_str(), RUN_WAIT));
    EXPECT_EQ("hello\r\n", raw_file_text(echoed));
}

TEST_F(PathsTest, RunProcessFailsForAProgramThatCannotStart)
{
    EXPECT_FALSE(run_process(("\"" + path("missing.exe") + "\"").c_str(), RUN_WAIT));
    raw_write(path("not a program.exe"), "this is text");
    EXPECT_FALSE(run_process(("\"" + path("not a program.exe") + "\"").c_str(), 0));
    EXPECT_FALSE(run_process("", RUN_WAIT));
    EXPECT_FALSE(run_process(nullptr, RUN_WAIT));
}

TEST_F(PathsTest, CreateDirectoryTreeOrDieEndsTheProgramWithThePath)
{
    const std::string mode = child_mode();
    if (!mode.empty()) {
        create_directory_tree_or_die(mode.c_str());
        FAIL() << "create_directory_tree_or_die returned";
    }

    char letter = missing_drive_letter();
    ASSERT_NE(0, letter);
    const std::string unreachable = std::string(1, letter) + ":\\Maker\\Product";
    CapturedRun run;
    {
        ChildMode child(unreachable);
        run = run_captured(this_test_command());
    }
    const std::string expected = as_console_text("\r\n\r\nFATAL ERROR: Unable to create directory:\r\n" +
                                                 unreachable + "\r\n\r\nPress any key to exit.\r\n");
    EXPECT_NE(std::string::npos, run.output.find(expected)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("returned")) << run.output;
    EXPECT_EQ(1u, run.exit_code);
}

} // namespace
