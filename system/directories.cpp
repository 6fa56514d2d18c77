#include "system/directories.h"

#include "core32/collections.h"
#include "core32/fatal.h"
#include "core32/string.h"
#include "system/path_text.h"
#include "system/injected_faults.h"
#include "system/system_directories.h"

#include <windows.h>

#include <cstring>

namespace {

// The first length characters of text without their trailing backslashes,
// except the one of a drive root (c:\).
int without_trailing_backslashes(const char* text, int length)
{
    while (length > 1 && text[length - 1] == '\\' && text[length - 2] != ':')
        --length;
    return length;
}

// step's result for the first length characters of text, which end there
// while step runs (the character at length is put back afterwards).
template <typename Step>
auto with_first_part(char* text, int length, Step step)
{
    char cut = text[length];
    text[length] = 0;
    auto result = step(text);
    text[length] = cut;
    return result;
}

// The entries of a directory but . and .., one at a time.
class DirectoryListing {
public:
    IN_REGISTERS explicit DirectoryListing(const char* path) : search_(FindFirstFileA(join_path(path, "*.*").c_str(), &entry_)) {}
    ~DirectoryListing() { close(); }
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    // false when the directory cannot be listed.
    bool opened() const { return search_ != INVALID_HANDLE_VALUE; }
    // The next entry; null at the end (and once closed).
    IN_REGISTERS const WIN32_FIND_DATAA* next()
    {
        while (opened()) {
            if (!first_ && !FindNextFileA(search_, &entry_))
                break;
            first_ = false;
            const char* name = entry_.cFileName;
            if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))))
                return &entry_;
        }
        return nullptr;
    }
    // Ends the search; a directory is removed only after the searches in it end.
    IN_REGISTERS void close()
    {
        if (opened())
            FindClose(search_);
        search_ = INVALID_HANDLE_VALUE;
    }

private:
    WIN32_FIND_DATAA entry_;
    HANDLE search_;
    bool first_ = true; // entry_ holds the first entry, not yet handed out
};

// path starts with the characters of prefix, without regard to ASCII letter case.
// (A shorter path differs at its terminator, where the comparison stops.)
bool starts_with_no_case(const char* path, const String& prefix)
{
    return equal_no_case(path, prefix.c_str(), prefix.length());
}

// A drive root, a path of 3 characters or fewer, or one in (or merely named
// like the start of) the Windows directory: never emptied. The text is checked
// as given and as the system resolves it, so c:\\, c:\. or c:\x\..\windows
// are refused as well.
bool is_protected_directory(const char* path)
{
    if (std::strlen(path) <= 3)
        return true;
    String windows = windows_directory();
    if (!windows.is_empty() && starts_with_no_case(path, windows))
        return true;
    String full = full_path_name(path);
    if (full.is_empty())
        return true;
    full.trim_right_char('\\');
    if (full.length() <= 3)
        return true;
    return !windows.is_empty() && starts_with_no_case(full.c_str(), windows);
}

} // namespace

bool directory_exists(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return false;
    String saved = current_directory();
    if (!SetCurrentDirectoryA(path))
        return false;
    SetCurrentDirectoryA(saved.c_str());
    return true;
}

bool drive_available(char letter)
{
    char root[4] = {letter, ':', '\\', 0};
    return GetDriveTypeA(root) != DRIVE_NO_ROOT_DIR;
}

bool create_directory_tree(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return false;
    // c:\a\ and c:\a are one directory; with the backslash kept, c:\a would be
    // created as the parent and then found existing as the path itself.
    String folder(path);
    folder.truncate(without_trailing_backslashes(folder.c_str(), folder.length()));
    // Up to the nearest folder that stands, then down again creating each one:
    // loops, not a recursion, so a name of thousands of folders ends with a
    // failure instead of the stack. Every folder on the way is a first part of
    // the path (a parent without its trailing backslashes), named by its length.
    char* text = folder.text();
    int end = folder.length();
    int length = end;
    bool stands;
    for (;;) {
        stands = with_first_part(text, length, [](const char* part) { return directory_exists(part); });
        if (stands)
            break;
        int parent = without_trailing_backslashes(text, parent_part_length(text, length));
        // A folder without a parent is the first to create.
        if (parent == 0)
            break;
        // The parent is a first part of the folder: the same length is the same text.
        if (parent == length)
            return false;
        length = parent;
    }
    for (;;) {
        if (stands) {
            if (length == end)
                return true;
            // The folder below one that stands: past the backslashes to the next one.
            while (text[length] == '\\')
                ++length;
            while (length < end && text[length] != '\\')
                ++length;
        }
        bool created = with_first_part(text, length, [](const char* part) {
            return !injected_failure(SystemCall::directory, "create", part) && CreateDirectoryA(part, nullptr);
        });
        if (!created)
            return false;
        stands = true;
    }
}

void create_directory_tree_or_die(const char* path)
{
    if (!create_directory_tree(path))
        fatal_error("Unable to create directory:\r\n%s", path ? path : "");
}

bool remove_directory(const char* path)
{
    if (path == nullptr || std::strlen(path) <= 3)
        return false;
    String directory(path);
    directory.strip_last_char('\\');
    if (injected_failure(SystemCall::directory, "remove", directory.c_str()))
        return false;
    return RemoveDirectoryA(directory.c_str()) != 0;
}

bool directory_is_empty(const char* path)
{
    if (path == nullptr || !directory_exists(path))
        return false;
    DirectoryListing listing(path);
    return listing.opened() && listing.next() == nullptr;
}

bool remove_directory_tree(const char* path)
{
    if (path == nullptr || is_protected_directory(path))
        return false;
    if (injected_failure(SystemCall::directory, "list", path))
        return false;
    DirectoryListing listing(path);
    if (!listing.opened())
        return false;
    bool all_removed = true;
    while (const WIN32_FIND_DATAA* entry = listing.next()) {
        String full = join_path(path, entry->cFileName);
        bool removed = (entry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? remove_directory_tree(full.c_str())
                                                                            : delete_file(full.c_str());
        if (!removed)
            all_removed = false;
    }
    listing.close();
    return remove_directory(path) && all_removed;
}

bool delete_file(const char* path)
{
    if (path == nullptr)
        return false;
    // Clears read-only, hidden and system; a failure shows in the deletion.
    if (injected_failure(SystemCall::file, "delete", path))
        return false;
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path) != 0;
}

bool replace_file(const char* from, const char* to)
{
    if (from == nullptr || to == nullptr || injected_failure(SystemCall::file, "rename", to))
        return false;
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool file_present(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return false;
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
