// Writing below a folder on Windows: every folder on the way is opened without
// following a reparse point (a symbolic link or a junction) and held open
// without delete sharing until the file is made, so none can be renamed or
// swapped for a link in between. Wide-character calls throughout.
#include "tools/safe_write.h"

#include "tools/host.h"

#include <windows.h>

#include <vector>

namespace {

// Owns a HANDLE; copying is deleted.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle()
    {
        if (is_open())
            CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            if (is_open())
                CloseHandle(handle_);
            handle_ = other.handle_;
            other.handle_ = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
    HANDLE get() const { return handle_; }
    bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Opens the folder at path itself, never what a reparse point there leads to.
Handle open_folder_here(const std::wstring& path, bool follow)
{
    return Handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
}

// Why the name at path could not be had as a folder (for_folder) or a file.
std::string reason_of(const std::wstring& path, DWORD error, bool for_folder)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return std::string("a symbolic link stands for ") + (for_folder ? "one of its folders" : "the file") +
                   "; nothing is written through it";
        if (for_folder != ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0))
            return for_folder ? "something other than a folder stands for one of its folders"
                              : "something other than a file stands there";
    }
    return host::system_error_text(error);
}

} // namespace

struct FolderState {
    std::wstring path;
    Handle folder;
};

struct FileState {
    std::vector<Handle> folders; // held so that no folder on the way changes
    Handle file;
};

OutputFolder::OutputFolder() = default;
OutputFolder::~OutputFolder() = default;
OutputFolder::OutputFolder(OutputFolder&&) noexcept = default;
OutputFolder& OutputFolder::operator=(OutputFolder&&) noexcept = default;
FileBelow::FileBelow() = default;
FileBelow::~FileBelow() = default;
FileBelow::FileBelow(FileBelow&&) noexcept = default;
FileBelow& FileBelow::operator=(FileBelow&&) noexcept = default;

OutputFolder open_folder(const std::string& path, std::string& problem)
{
    OutputFolder result;
    std::wstring wide = host::fs_path(path).wstring();
    if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        problem = host::system_error_text(GetLastError());
        return result;
    }
    // The folder named by the user may itself be a link: that is the user's choice.
    Handle folder = open_folder_here(wide, true /*follow*/);
    BY_HANDLE_FILE_INFORMATION info {};
    if (!folder.is_open() || !GetFileInformationByHandle(folder.get(), &info)) {
        problem = host::system_error_text(GetLastError());
        return result;
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        problem = "it is not a folder";
        return result;
    }
    result.state_.reset(new FolderState{wide, std::move(folder)});
    return result;
}

FileBelow open_below(const OutputFolder& folder, const std::string& relative, std::string& problem)
{
    FileBelow result;
    std::unique_ptr<FileState> state(new FileState);
    std::wstring current = folder.state_->path;
    size_t start = 0;
    for (size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
        std::string part = relative.substr(start, slash - start);
        if (part.empty())
            continue;
        current += L"\\" + host::fs_path(part).wstring();
        // An existing folder is fine; whatever else stands there is refused below.
        CreateDirectoryW(current.c_str(), nullptr);
        Handle next = open_folder_here(current, false /*follow*/);
        BY_HANDLE_FILE_INFORMATION info {};
        if (!next.is_open() || !GetFileInformationByHandle(next.get(), &info)) {
            problem = reason_of(current, GetLastError(), true /*for_folder*/);
            return result;
        }
        if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            problem = "a symbolic link stands for one of its folders; nothing is written through it";
            return result;
        }
        if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            problem = "something other than a folder stands for one of its folders";
            return result;
        }
        state->folders.push_back(std::move(next));
    }

    // Not truncated on opening: only a regular file is emptied.
    std::wstring path = current + L"\\" + host::fs_path(relative.substr(start)).wstring();
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.is_open()) {
        problem = reason_of(path, GetLastError(), false /*for_folder*/);
        return result;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (!GetFileInformationByHandle(file.get(), &info) || GetFileType(file.get()) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        problem = "something other than a file stands there";
        return result;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        problem = "a symbolic link stands for the file; nothing is written through it";
        return result;
    }
    if (!SetEndOfFile(file.get())) {
        problem = host::system_error_text(GetLastError());
        return result;
    }
    state->file = std::move(file);
    result.state_ = std::move(state);
    return result;
}

bool FileBelow::append(const uint8_t* bytes, size_t size, std::string& problem)
{
    while (size > 0) {
        DWORD piece = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(state_->file.get(), bytes, piece, &written, nullptr) || written == 0) {
            problem = host::system_error_text(GetLastError());
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

void FileBelow::set_modified(time_t moment)
{
    // 100 ns steps since 1601 UTC.
    int64_t steps = static_cast<int64_t>(moment) * 10000000 + 116444736000000000LL;
    FILETIME time {static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
    SetFileTime(state_->file.get(), nullptr, nullptr, &time);
}

void FileBelow::remove()
{
    if (state_) {
        // Deleted through the handle: the name cannot have changed meanwhile.
        FILE_DISPOSITION_INFO disposition {TRUE};
        SetFileInformationByHandle(state_->file.get(), FileDispositionInfo, &disposition, sizeof disposition);
    }
    state_.reset();
}
