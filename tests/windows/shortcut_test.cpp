// Standard folders from the registry and shortcuts through the shell's link
// object, against Wine's real registry and shell. Links are read back through
// the link object; faults of COM are walked with a stand-in link object that
// the test registers for the shell link class in its own apartment.
#include "system/shell_folders.h"
#include "system/shortcut.h"

#include "link_reader.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

const char SHELL_FOLDERS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char CURRENT_VERSION_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// --- raw system helpers, independent of the code under test -----------------

bool raw_is_directory(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first check a missing path would
    // pass as a directory.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Every file below folder, with its path relative to folder.
void raw_list_files(const std::string& folder, const std::string& relative, std::vector<std::string>& files)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    // A folder that cannot be searched adds nothing and reports no failure.
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = found.cFileName;
        // Following these two entries would make the recursion run in circles.
        if (name == "." || name == "..")
            continue;
        // Folders are not listed themselves, they only lengthen the prefix: a file Tool.LNK in
        // Deep\er is reached with the prefix "Deep\er\" and listed as "Deep\er\Tool.LNK".
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            raw_list_files(folder + "\\" + name, relative + name + "\\", files);
        else
            files.push_back(relative + name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

std::string raw_current_directory()
{
    char buffer[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
    // Zero means failure, and a value of MAX_PATH or more means that the buffer was too small and
    // holds no usable path.
    EXPECT_TRUE(length > 0 && length < MAX_PATH);
    return std::string(buffer, length);
}

// A REG_SZ value as the registry holds it; found tells whether it is there as text.
std::string raw_get_text(HKEY root, const char* key_path, const char* name, bool* found = nullptr)
{
    // The array is zeroed and its last byte is kept out of the size below, so the data ends in a
    // null character whatever the registry holds.
    char data[2048] = {};
    DWORD size = sizeof data - 1;
    DWORD type = 0;
    // Any type is accepted here so that the type can be judged afterwards: a number is read
    // successfully but counts as not found.
    LONG status = RegGetValueA(root, key_path, name, RRF_RT_ANY, &type, data, &size);
    bool is_text = status == ERROR_SUCCESS && type == REG_SZ;
    if (found)
        *found = is_text;
    return is_text ? std::string(data) : std::string();
}

// A key that cannot be opened for reading counts as missing too.
bool raw_key_exists(HKEY root, const char* key_path)
{
    HKEY key;
    if (RegOpenKeyExA(root, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Holds one value of a registry key as it was and puts it back at the end:
// its data and type, or its absence.
class SavedValue {
public:
    // Takes the snapshot. If the key or the value is missing, existed_ stays false and the
    // destructor deletes the value instead of writing it.
    SavedValue(HKEY root, const char* key_path, const char* name) : root_(root), key_path_(key_path), name_(name)
    {
        HKEY key;
        if (RegOpenKeyExA(root_, key_path_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return;
        DWORD size = 0;
        // The first query passes no buffer and only learns the type and the size; the second one
        // fetches the data.
        if (RegQueryValueExA(key, name_.c_str(), nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
            data_.resize(size);
            existed_ = RegQueryValueExA(key, name_.c_str(), nullptr, &type_, data_.data(), &size) ==
                       ERROR_SUCCESS;
            // The second query stores the number of bytes it really delivered in size.
            data_.resize(size);
        }
        RegCloseKey(key);
    }
    // Runs at the end of the enclosing block, also when a failed ASSERT leaves the test early, so
    // changes to real registry values do not outlive the test.
    ~SavedValue()
    {
        HKEY key;
        // Creating opens an existing key as well, so the restore also works when the key has
        // vanished in the meantime.
        if (RegCreateKeyExA(root_, key_path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
            ERROR_SUCCESS) {
            // The fatal assertions of gtest cannot be used in a destructor, hence the failure is
            // added by hand.
            ADD_FAILURE() << "cannot restore " << name_;
            return;
        }
        // The result of the deletion is not checked, since the value may be absent already, for
        // example after remove().
        if (existed_)
            EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name_.c_str(), 0, type_, data_.data(),
                                                    static_cast<DWORD>(data_.size())));
        else
            RegDeleteValueA(key, name_.c_str());
        RegCloseKey(key);
    }
    // A copy would restore the same value a second time, possibly over a later change.
    SavedValue(const SavedValue&) = delete;
    SavedValue& operator=(const SavedValue&) = delete;

    // The size includes the terminating null, as REG_SZ data should: "c:\First" has 8 characters
    // and is stored as 9 bytes.
    void set_text(const std::string& text) const
    {
        set(REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
    }
    // The 4 is the size of a DWORD in bytes, which REG_DWORD requires.
    void set_number(DWORD number) const { set(REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4); }
    // Changes only the registry; the snapshot stays, so the destructor still brings the old value
    // back.
    void remove() const
    {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(root_, key_path_.c_str(), 0, KEY_ALL_ACCESS, &key));
        RegDeleteValueA(key, name_.c_str());
        RegCloseKey(key);
    }

private:
    // Creates the key if needed. The ASSERT leaves only this function, so a caller goes on after a
    // failure, with the test marked as failed.
    void set(DWORD type, const BYTE* data, DWORD size) const
    {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(root_, key_path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name_.c_str(), 0, type, data, size));
        RegCloseKey(key);
    }

    HKEY root_;
    std::string key_path_;
    std::string name_;
    bool existed_ = false;
    DWORD type_ = 0;
    std::vector<BYTE> data_;
};

// The process id keeps test programs running at the same time apart. Within one process the same
// base gives the same name each time.
std::string unique_name(const std::string& base)
{
    return base + " " + std::to_string(GetCurrentProcessId());
}

// A scratch folder with a target program in it, removed at the end.
class ShortcutFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = create_scratch_folder("qv_shortcut");
        // On failure folder_ is empty, and TearDown relies on that to skip the removal.
        ASSERT_FALSE(folder_.empty());
        target_ = folder_ + "\\Tool.exe";
        raw_write(target_, "MZ not really a program");
    }
    void TearDown() override
    {
        if (!folder_.empty())
            raw_remove_tree(folder_);
    }
    // Paths are relative to the scratch folder, so a fresh fixture gives exactly {"Tool.exe"}.
    std::vector<std::string> files() const
    {
        std::vector<std::string> found;
        raw_list_files(folder_, "", found);
        return found;
    }

    std::string folder_;
    std::string target_;
};

// --- the standard folders ------------------------------------------------------

// Values of the test's own, so that no standard folder changes under other tests.
TEST(ShellFolders, ValuesAreReadAfreshAndOnlyTextCounts)
{
    std::string name = unique_name("Quorvane Probe");
    {
        // The value does not exist yet, so the snapshot records its absence and the end of the
        // block deletes whatever the test has set.
        SavedValue value(HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, name.c_str());
        EXPECT_STREQ("", user_shell_folder(name.c_str()).c_str()) << "missing value";
        value.set_text("c:\\First");
        EXPECT_STREQ("c:\\First", user_shell_folder(name.c_str()).c_str());
        value.set_text("c:\\Second Place");
        EXPECT_STREQ("c:\\Second Place", user_shell_folder(name.c_str()).c_str()) << "nothing is cached";
        value.set_text("");
        EXPECT_STREQ("", user_shell_folder(name.c_str()).c_str());
        value.set_number(7);
        EXPECT_STREQ("", user_shell_folder(name.c_str()).c_str()) << "a number is no folder";
    }
    {
        SavedValue value(HKEY_LOCAL_MACHINE, CURRENT_VERSION_KEY, name.c_str());
        EXPECT_STREQ("", windows_setting(name.c_str()).c_str());
        value.set_text("d:\\Shared Files");
        EXPECT_STREQ("d:\\Shared Files", windows_setting(name.c_str()).c_str());
        // The user's value of this name was deleted at the end of the block above, so text could
        // only come from the wrong root.
        EXPECT_STREQ("", user_shell_folder(name.c_str()).c_str()) << "the machine's value is not the user's";
    }
    // Checks the clean-up itself: both SavedValue objects are gone by now, and the user's value
    // must be gone with the first.
    EXPECT_FALSE(raw_get_text(HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, name.c_str()).size());
}

// A missing key is made by the lookup, which then finds nothing in it; tried on a
// key of the test's own, as the lookup takes the key from the value's path.
TEST(ShellFolders, AMissingKeyIsCreatedAndGivesAnEmptyFolder)
{
    std::string sub = unique_name("Quorvane Missing");
    std::string key = std::string(CURRENT_VERSION_KEY) + "\\" + sub;
    // Clears what an earlier run with the same process id may have left; usually there is nothing
    // to delete, so the result is ignored.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
    ASSERT_FALSE(raw_key_exists(HKEY_LOCAL_MACHINE, key.c_str()));
    // The argument holds a backslash, so the part before it extends the key path and only
    // "Desktop" is the value's name.
    EXPECT_STREQ("", windows_setting((sub + "\\Desktop").c_str()).c_str());
    EXPECT_TRUE(raw_key_exists(HKEY_LOCAL_MACHINE, key.c_str()));
    // Serves as the clean-up and also as a check, since RegDeleteKeyA fails on a key that has
    // subkeys.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str()));
}

// --- create_shortcut ---------------------------------------------------------------

TEST_F(ShortcutFolder, LinksReadBackWithTargetIconArgumentsAndFolder)
{
    // A null pointer and an empty text are separate cases here: the first leaves a setting out,
    // the second sets it to nothing. Both must read back as empty.
    struct Case {
        const char* name;
        const char* arguments;
        const char* working_dir; // "*" stands for the scratch folder
    };
    const Case cases[] = {
        {"Plain", nullptr, nullptr},
        {"Empty texts", "", ""},
        {"Uninstall Some Product", "/u:\"Some Product\"", ""},
        {"Started here", "", "*"},
        {"Both", "-x \"a b\"", "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Null also ends up as an empty text here, which is what the link should read back as; the
        // call below passes the null on separately.
        std::string working_dir = c.working_dir && std::string(c.working_dir) == "*" ? folder_ : "";
        String link = (folder_ + "\\" + c.name).c_str();
        ASSERT_TRUE(create_shortcut(link, target_.c_str(), c.arguments, c.working_dir ? working_dir.c_str() : nullptr));
        std::string expected_path = folder_ + "\\" + c.name + ".LNK";
        EXPECT_EQ(expected_path, link.c_str()) << "the caller's path gains the suffix";
        LinkContents contents = read_link(expected_path);
        ASSERT_TRUE(contents.loaded);
        // Compared without regard to case, as Windows file names do not distinguish it.
        EXPECT_STRCASEEQ(target_.c_str(), contents.target.c_str());
        EXPECT_STRCASEEQ(target_.c_str(), contents.icon.c_str());
        EXPECT_EQ(0, contents.icon_index);
        // Arguments are compared exactly, unlike the paths, because case and quotes matter to the
        // program that receives them.
        EXPECT_EQ(c.arguments ? c.arguments : "", contents.arguments);
        EXPECT_STRCASEEQ(working_dir.c_str(), contents.working_dir.c_str());
    }
}

TEST_F(ShortcutFolder, SuffixOnlyWithoutLnkAnywhereAndMissingFoldersAreMade)
{
    struct Case {
        const char* name;
        const char* file; // the file that must appear, relative to the scratch folder
    };
    const Case cases[] = {
        {"Tool", "Tool.LNK"},
        {"Lower.lnk", "Lower.lnk"},
        {"Upper.LNK", "Upper.LNK"},
        {"Deep\\er\\Tool", "Deep\\er\\Tool.LNK"},
        {"Old.lnk\\Tool", "Old.lnk\\Tool"}, // a folder's .lnk suppresses the suffix
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case shows that ".lnk" counts anywhere in the path, so the scratch folder's own
        // path must not contain it, or the expected suffixes would be missing.
        String link = (folder_ + "\\" + c.name).c_str();
        EXPECT_TRUE(create_shortcut(link, target_.c_str(), "", ""));
        // The caller's text and the file on disk are checked separately, since either could be
        // right without the other.
        EXPECT_EQ(folder_ + "\\" + c.file, link.c_str());
        EXPECT_TRUE(raw_exists(folder_ + "\\" + c.file));
        EXPECT_TRUE(read_link(folder_ + "\\" + c.file).loaded);
    }
    EXPECT_EQ(6u, files().size()) << "the target and the five links, nothing else";
}

// A path longer than the system's 259 characters is refused as a whole: a cut
// wide text would name another file.
TEST_F(ShortcutFolder, APathTooLongForTheSystemIsRefusedAndWritesNothing)
{
    // The name has 120 + 1 + 120 + 1 + 4 = 246 characters. Each folder name is short enough by
    // itself, so only the total length can be the reason for the refusal.
    std::string name = std::string(120, 'd') + "\\" + std::string(120, 'e') + "\\Tool";
    String link = (folder_ + "\\" + name).c_str();
    // Guards the premise: the scratch folder, a backslash, the name and the 4 characters of ".LNK"
    // must exceed 259, which takes a scratch path of at least 9 characters.
    ASSERT_GT(link.length() + 4, MAX_PATH - 1);
    EXPECT_FALSE(create_shortcut(link, target_.c_str(), "", ""));
    // The suffix is added before the length is refused, so the caller still sees the full path
    // that was tried.
    EXPECT_EQ(folder_ + "\\" + name + ".LNK", link.c_str());
    EXPECT_EQ(std::vector<std::string>{"Tool.exe"}, files());
    // The parent folders must not appear either, so the refusal has to come before they are made.
    EXPECT_FALSE(raw_is_directory(folder_ + "\\" + std::string(120, 'd')));
}

// With COM already set up otherwise in the thread, CoInitialize fails: nothing
// is done, and the thread's own COM stays as it was.
TEST_F(ShortcutFolder, AThreadInAnotherApartmentGetsFalseAndNothingChanges)
{
    // Starts as true, so that the false expected below can only come from the call.
    bool created = true;
    String link = (folder_ + "\\Tool").c_str();
    HRESULT before = E_FAIL;
    HRESULT after = E_FAIL;
    // An apartment belongs to a thread, so a thread of its own keeps the multithreaded one away
    // from the other tests.
    std::thread worker([&] {
        before = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        created = create_shortcut(link, target_.c_str(), "", "");
        // Had the shortcut code released COM without having acquired it, the count would have
        // dropped to 0 and this call would give S_OK instead.
        after = CoInitializeEx(nullptr, COINIT_MULTITHREADED); // S_FALSE: still initialised
        // S_FALSE is a success as well and raises the count, so each of the two successful calls
        // needs its own release.
        if (SUCCEEDED(after))
            CoUninitialize();
        if (SUCCEEDED(before))
            CoUninitialize();
    });
    // The results are read only after the join, when the worker can no longer be writing them. The
    // assertions stand here because a fatal one inside the lambda would leave only the lambda.
    worker.join();
    ASSERT_EQ(S_OK, before);
    EXPECT_FALSE(created);
    EXPECT_EQ(folder_ + "\\Tool", link.c_str()) << "no suffix: the link object was never made";
    EXPECT_EQ(S_FALSE, after);
    EXPECT_EQ(std::vector<std::string>{"Tool.exe"}, files());
}

// --- faults of the link object, through a stand-in for it ---------------------------

enum class Fault { none, create_instance, set_path, set_icon, set_arguments, set_working_dir, persist, save_false, save_error };

// The link objects are created through COM and the test holds no pointer to them, so faults go in
// and observations come out through this shared record.
struct FakeRecord {
    Fault fault = Fault::none;
    // Raised by the constructor and lowered by the destructor of FakeLink, so a value other than 0
    // after a call means a reference was kept or released wrongly. Replace the record only while
    // no link object lives.
    int live_objects = 0;
    // One entry per recorded call in the order made, with the arguments in the text, such as
    // "SetIconLocation c:\T.exe 0".
    std::vector<std::string> calls;
    std::wstring saved_path;
    BOOL remember = FALSE;
};

FakeRecord record;

// Plays the shell's link object: it writes no file, notes the calls in record and fails at the
// step chosen by record.fault. It deletes itself with the last Release, so it must be made with
// new.
class FakeLink final : public IShellLinkA, public IPersistFile {
public:
    FakeLink() { ++record.live_objects; }
    ~FakeLink() { --record.live_objects; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        *out = nullptr;
        // IUnknown is answered through the IShellLinkA base in each case, because COM requires one
        // identity pointer per object and the class inherits IUnknown twice.
        if (riid == IID_IUnknown || riid == IID_IShellLinkA)
            *out = static_cast<IShellLinkA*>(this);
        else if (riid == IID_IPersistFile && record.fault != Fault::persist)
            *out = static_cast<IPersistFile*>(this);
        else
            return E_NOINTERFACE;
        // The pointer handed out carries a reference of its own, which the caller must release.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Kept in a local, since references_ no longer exists once the object has deleted itself.
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    // IShellLinkA: the setters the shortcut code may use are recorded; any other call is a fault.
    HRESULT STDMETHODCALLTYPE SetPath(LPCSTR path) override
    {
        // The text is built straight from the pointer, so the shortcut code must not call this or
        // the other text setters with null.
        return note("SetPath " + std::string(path), Fault::set_path);
    }
    HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR path, int index) override
    {
        return note("SetIconLocation " + std::string(path) + " " + std::to_string(index), Fault::set_icon);
    }
    HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR arguments) override
    {
        // An empty argument still leaves an entry, "SetArguments " with a trailing space, which
        // distinguishes setting nothing from not calling.
        return note("SetArguments " + std::string(arguments), Fault::set_arguments);
    }
    HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR dir) override
    {
        return note("SetWorkingDirectory " + std::string(dir), Fault::set_working_dir);
    }
    HRESULT STDMETHODCALLTYPE GetPath(LPSTR, int, WIN32_FIND_DATAA*, DWORD) override { return unexpected("GetPath"); }
    HRESULT STDMETHODCALLTYPE GetIDList(PIDLIST_ABSOLUTE*) override { return unexpected("GetIDList"); }
    HRESULT STDMETHODCALLTYPE SetIDList(PCIDLIST_ABSOLUTE) override { return unexpected("SetIDList"); }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR, int) override { return unexpected("GetDescription"); }
    HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR) override { return unexpected("SetDescription"); }
    HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR, int) override { return unexpected("GetWorkingDirectory"); }
    HRESULT STDMETHODCALLTYPE GetArguments(LPSTR, int) override { return unexpected("GetArguments"); }
    HRESULT STDMETHODCALLTYPE GetHotkey(WORD*) override { return unexpected("GetHotkey"); }
    HRESULT STDMETHODCALLTYPE SetHotkey(WORD) override { return unexpected("SetHotkey"); }
    HRESULT STDMETHODCALLTYPE GetShowCmd(int*) override { return unexpected("GetShowCmd"); }
    HRESULT STDMETHODCALLTYPE SetShowCmd(int) override { return unexpected("SetShowCmd"); }
    HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR, int, int*) override { return unexpected("GetIconLocation"); }
    HRESULT STDMETHODCALLTYPE SetRelativePath(LPCSTR, DWORD) override { return unexpected("SetRelativePath"); }
    HRESULT STDMETHODCALLTYPE Resolve(HWND, DWORD) override { return unexpected("Resolve"); }

    // IPersistFile
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return unexpected("GetClassID"); }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return unexpected("IsDirty"); }
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, DWORD) override { return unexpected("Load"); }
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR path, BOOL remember) override
    {
        // Noted before the fault is chosen, so a failed save is also seen as attempted.
        record.calls.push_back("Save");
        record.saved_path = path;
        record.remember = remember;
        // S_FALSE passes the SUCCEEDED macro, so this fault catches code that accepts anything but
        // a plain S_OK as a saved link.
        if (record.fault == Fault::save_false)
            return S_FALSE;
        return record.fault == Fault::save_error ? STG_E_ACCESSDENIED : S_OK;
    }
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return unexpected("SaveCompleted"); }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR*) override { return unexpected("GetCurFile"); }

private:
    // The call is noted even when it is the one that fails; an entry means that the step was
    // reached, not that it worked.
    HRESULT note(const std::string& call, Fault failing)
    {
        record.calls.push_back(call);
        return record.fault == failing ? E_OUTOFMEMORY : S_OK;
    }
    // The failure is non-fatal, as gtest's fatal assertions need a function returning void; the
    // error code then goes back to the caller.
    HRESULT unexpected(const char* call)
    {
        ADD_FAILURE() << "unexpected call " << call;
        return E_NOTIMPL;
    }

    // Starts with the creator's reference, which the factory gives up after its QueryInterface.
    ULONG references_ = 1;
};

// Hands out a new FakeLink for each creation. It is a member of the test fixture and not a heap
// object, so references do not control its life.
class FakeLinkFactory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        *out = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory)
            return E_NOINTERFACE;
        *out = this;
        // No reference is counted here, matching the fixed results of AddRef and Release below.
        return S_OK;
    }
    // Only a nominal count: the fixture owns the factory, and it must outlive the registration.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override
    {
        *out = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        if (record.fault == Fault::create_instance)
            return E_OUTOFMEMORY;
        // The count goes from 1 to 2 in QueryInterface and back to 1 in Release, leaving the
        // caller's reference. If the interface is refused, Release brings it to 0 and the object
        // is deleted at once.
        FakeLink* link = new FakeLink;
        HRESULT result = link->QueryInterface(riid, out);
        link->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// The test's thread holds COM once and the stand-in answers for the shell
// link class in its apartment.
class FakeShortcut : public ShortcutFolder {
protected:
    void SetUp() override
    {
        ShortcutFolder::SetUp();
        record = FakeRecord();
        // S_OK and not merely success: S_FALSE would mean that the thread already held COM, and
        // com_held_once() would count wrongly.
        ASSERT_EQ(S_OK, CoInitialize(nullptr));
        ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_ShellLink, &factory_, CLSCTX_INPROC_SERVER,
                                              REGCLS_MULTIPLEUSE, &cookie_));
    }
    void TearDown() override
    {
        // The registration is withdrawn while COM is still up. A cookie of 0 means nothing is
        // registered, as when com_held_once() stopped after its own revocation.
        if (cookie_)
            CoRevokeClassObject(cookie_);
        CoUninitialize();
        ShortcutFolder::TearDown();
    }

    // true when the thread's COM count is the test's one initialisation: a
    // second CoInitialize finds it initialised, and two releases end it. COM
    // and the stand-in are set up again afterwards.
    bool com_held_once()
    {
        // With the expected count of 1 this raises it to 2 and the next line returns it to 1. Had
        // the count already fallen to 0, the result would be S_OK.
        HRESULT again = CoInitialize(nullptr);
        CoUninitialize();
        if (again != S_FALSE) // the shortcut code released COM once too often
            return false;
        CoRevokeClassObject(cookie_);
        // Cleared so that TearDown does not revoke the same registration again if the steps below
        // fail.
        cookie_ = 0;
        // Takes the expected count from 1 to 0. With one initialisation left over it would only
        // fall to 1, and the next call would return S_FALSE.
        CoUninitialize();
        HRESULT fresh = CoInitialize(nullptr); // S_OK only when the count was 0
        if (fresh != S_OK)
            return false;
        return CoRegisterClassObject(CLSID_ShellLink, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                     &cookie_) == S_OK;
    }

    FakeLinkFactory factory_;
    DWORD cookie_ = 0;
};

TEST_F(FakeShortcut, EveryFaultGivesFalseReleasesEverythingAndBalancesCom)
{
    struct Case {
        Fault fault;
        bool created;
        bool suffixed; // reached the point where the path gains its suffix
        bool saved;
    };
    // The suffix comes after all setters and the request for IPersistFile, so only the cases that
    // reach Save have it; a failure before that leaves the path as given.
    const Case cases[] = {
        {Fault::none, true, true, true},
        {Fault::create_instance, false, false, false},
        {Fault::set_path, false, false, false},
        {Fault::set_icon, false, false, false},
        {Fault::set_arguments, false, false, false},
        {Fault::set_working_dir, false, false, false},
        {Fault::persist, false, false, false},
        {Fault::save_false, false, true, true},
        {Fault::save_error, false, true, true},
    };
    for (const Case& c : cases) {
        // The trace shows the position in the enumeration, for instance 7 for save_false.
        SCOPED_TRACE(static_cast<int>(c.fault));
        record = FakeRecord();
        record.fault = c.fault;
        String link = (folder_ + "\\Menu\\Tool").c_str();
        // Both optional texts are given, so that each setter is reached and its fault can take
        // effect.
        EXPECT_EQ(c.created, create_shortcut(link, "c:\\App\\Tool.exe", "/x", "c:\\App"));
        EXPECT_EQ(0, record.live_objects) << "every reference released";
        EXPECT_EQ(folder_ + "\\Menu\\Tool" + (c.suffixed ? ".LNK" : ""), link.c_str());
        // A failed creation leaves no calls at all, so emptiness is checked before back() is used.
        bool saved = !record.calls.empty() && record.calls.back() == "Save";
        EXPECT_EQ(c.saved, saved);
        if (saved) {
            std::string expected = folder_ + "\\Menu\\Tool.LNK";
            // Widening character by character is correct only for ASCII, so the scratch path must
            // consist of such characters.
            EXPECT_EQ(std::wstring(expected.begin(), expected.end()), record.saved_path);
            EXPECT_EQ(TRUE, record.remember);
            EXPECT_TRUE(raw_is_directory(folder_ + "\\Menu")) << "folders made before saving";
        }
        // Fatal, because with a wrong COM count the following cases would no longer start from the
        // same state.
        ASSERT_TRUE(com_held_once());
        if (!c.suffixed) {
            EXPECT_FALSE(raw_exists(folder_ + "\\Menu")) << "nothing made before the link object stood";
        }
        RemoveDirectoryA((folder_ + "\\Menu").c_str());
    }
}

TEST_F(FakeShortcut, OnlyTheGivenSettingsAreMadeInOrder)
{
    struct Case {
        const char* arguments;
        const char* working_dir;
        std::vector<std::string> calls;
    };
    // The lists are compared whole, so a missing, extra or misplaced call fails the case. Null
    // leaves the setter out, an empty text calls it.
    const Case cases[] = {
        {nullptr, nullptr, {"SetPath c:\\T.exe", "SetIconLocation c:\\T.exe 0", "Save"}},
        {"", nullptr, {"SetPath c:\\T.exe", "SetIconLocation c:\\T.exe 0", "SetArguments ", "Save"}},
        {nullptr, "", {"SetPath c:\\T.exe", "SetIconLocation c:\\T.exe 0", "SetWorkingDirectory ", "Save"}},
        {"/u:\"P\"",
         "c:\\Dir",
         {"SetPath c:\\T.exe", "SetIconLocation c:\\T.exe 0", "SetArguments /u:\"P\"", "SetWorkingDirectory c:\\Dir",
          "Save"}},
    };
    for (const Case& c : cases) {
        record = FakeRecord();
        String link = (folder_ + "\\T").c_str();
        EXPECT_TRUE(create_shortcut(link, "c:\\T.exe", c.arguments, c.working_dir));
        EXPECT_EQ(c.calls, record.calls);
        EXPECT_EQ(0, record.live_objects);
    }
    // One check after the loop is enough for the COM count, as a surplus or missing release in one
    // of the four calls would normally still show here.
    ASSERT_TRUE(com_held_once());
}

// --- the standard folders and the desktop and start-menu forms -----------------------
// One test, as it changes the Desktop value that the lookups read.

// The six lookups give what the registry holds.
void expect_standard_folders_from_registry()
{
    struct Case {
        const char* what;
        // Holds the lookups as plain functions without arguments, so that one loop can call them
        // all.
        std::function<String()> lookup;
        HKEY root;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"desktop", desktop_folder, HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, "Desktop"},
        {"start menu", start_menu_folder, HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, "Start Menu"},
        {"startup", startup_folder, HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, "Startup"},
        {"fonts", fonts_folder, HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, "Fonts"},
        {"program files", program_files_folder, HKEY_LOCAL_MACHINE, CURRENT_VERSION_KEY, "ProgramFilesDir"},
        {"common files", common_files_folder, HKEY_LOCAL_MACHINE, CURRENT_VERSION_KEY, "CommonFilesDir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool found = false;
        std::string expected = raw_get_text(c.root, c.key, c.value, &found);
        // Missing and empty values are ruled out first; otherwise a lookup that finds nothing
        // could match an empty expectation.
        ASSERT_TRUE(found) << "Wine's prefix names every standard folder";
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(expected, c.lookup().c_str());
    }
}


TEST_F(ShortcutFolder, StandardFoldersAndTheDesktopAndStartMenuForms)
{
    // Must run before the last block below, which changes the Desktop value.
    expect_standard_folders_from_registry();
    std::string desktop = raw_get_text(HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, "Desktop");
    std::string start_menu = raw_get_text(HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, "Start Menu");
    ASSERT_FALSE(desktop.empty());
    ASSERT_FALSE(start_menu.empty());
    std::string name = unique_name("Quorvane Probe");

    // The real desktop; out_path gains the suffix.
    {
        String out;
        EXPECT_TRUE(create_desktop_shortcut(name.c_str(), target_.c_str(), "", folder_.c_str(), &out));
        std::string expected = desktop + "\\" + name + ".LNK";
        EXPECT_EQ(expected, out.c_str());
        LinkContents contents = read_link(expected);
        EXPECT_TRUE(contents.loaded);
        EXPECT_STRCASEEQ(target_.c_str(), contents.target.c_str());
        EXPECT_STRCASEEQ(folder_.c_str(), contents.working_dir.c_str());
        // The link lies on the real desktop, outside the scratch folder, so TearDown would not
        // remove it.
        EXPECT_TRUE(DeleteFileA(expected.c_str()));
    }

    // The real start menu, below folders that do not exist yet.
    {
        std::string top = start_menu + "\\Programs\\" + name;
        // Stops the test if the folder is already there, because the whole tree below it is
        // deleted at the end of this block.
        ASSERT_FALSE(raw_exists(top));
        std::string relative = "Programs\\" + name + "\\Tools\\Tool";
        String out;
        EXPECT_TRUE(create_start_menu_shortcut(relative.c_str(), target_.c_str(), "/u:\"P\"", "", &out));
        std::string expected = start_menu + "\\" + relative + ".LNK";
        EXPECT_EQ(expected, out.c_str());
        LinkContents contents = read_link(expected);
        EXPECT_TRUE(contents.loaded);
        EXPECT_EQ("/u:\"P\"", contents.arguments);
        // The link from the first call is still in place, so this call also covers replacing it.
        EXPECT_TRUE(create_start_menu_shortcut(relative.c_str(), target_.c_str(), "", "", nullptr))
            << "no out_path wanted; an existing link is overwritten";
        raw_remove_tree(top);
    }

    // Without a Desktop value no link is made: it would land in the current directory.
    {
        // Puts the real Desktop value back at the end of the block, which the last line of the
        // test verifies.
        SavedValue value(HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, "Desktop");
        std::string previous = raw_current_directory();
        // A stray link would now land in the scratch folder, where it can be looked for and is
        // removed with the rest.
        ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
        // The empty text comes first, so the second pass has a value to delete.
        for (bool remove : {false, true}) {
            SCOPED_TRACE(remove ? "value removed" : "value empty");
            if (remove)
                value.remove();
            else
                value.set_text("");
            String out;
            EXPECT_FALSE(create_desktop_shortcut("Here", target_.c_str(), "", "", &out));
            // Checked with and without the suffix, since a link could have been written under
            // either name.
            EXPECT_EQ(GetFileAttributesA((folder_ + "\\Here.LNK").c_str()), INVALID_FILE_ATTRIBUTES);
            EXPECT_EQ(GetFileAttributesA((folder_ + "\\Here").c_str()), INVALID_FILE_ATTRIBUTES);
        }
        // Needed before TearDown: Windows does not remove a folder that is a process's current
        // directory.
        EXPECT_TRUE(SetCurrentDirectoryA(previous.c_str()));
    }
    EXPECT_EQ(desktop, raw_get_text(HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, "Desktop"));
}

// A failed creation still reports the path as far as it came.
TEST_F(FakeShortcut, OutPathIsSetAlsoWhenTheCreationFails)
{
    std::string start_menu = raw_get_text(HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, "Start Menu");
    std::string never = "Programs\\" + unique_name("Quorvane Never");
    // One fault strikes after the suffix is added and one before it, so both forms of the reported
    // path are covered.
    for (Fault fault : {Fault::save_error, Fault::persist}) {
        record = FakeRecord();
        record.fault = fault;
        // Old content must be replaced even on failure, so the text starts with something that
        // cannot be the result.
        String out = "left over";
        EXPECT_FALSE(create_start_menu_shortcut((never + "\\Tool").c_str(), "c:\\T.exe", "", "", &out));
        std::string expected = start_menu + "\\" + never + "\\Tool" + (fault == Fault::save_error ? ".LNK" : "");
        EXPECT_EQ(expected, out.c_str());
        RemoveDirectoryA((start_menu + "\\" + never).c_str());
    }
    ASSERT_TRUE(com_held_once());
}

} // namespace
