// Writing a file below a folder without following a symbolic link (or, on
// Windows, any reparse point) that stands where one of its folders or the file
// itself belongs: extract writes names from an archive into a folder that may
// hold anything already. safe_write_posix.cpp walks with openat() from folder
// to folder; safe_write_windows.cpp holds every folder on the way open so that
// none can be swapped while the file is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

struct FolderState; // the system's handle of an open folder
struct FileState;   // the system's handle of the file being written
class FileBelow;

// The folder extract writes into, open; copying is deleted.
class OutputFolder {
public:
    OutputFolder();
    ~OutputFolder();
    OutputFolder(OutputFolder&&) noexcept;
    OutputFolder& operator=(OutputFolder&&) noexcept;
    bool is_open() const { return state_ != nullptr; }

private:
    friend OutputFolder open_folder(const std::string& path, std::string& problem);
    friend class FileBelow;
    friend FileBelow open_below(const OutputFolder& folder, const std::string& relative, std::string& problem);
    std::unique_ptr<FolderState> state_;
};

// The folder at path (UTF-8), created when it is missing; not open, with the
// reason in problem, when that fails.
OutputFolder open_folder(const std::string& path, std::string& problem);

// A file opened for writing by open_below, emptied; not open when that failed.
class FileBelow {
public:
    FileBelow();
    ~FileBelow();
    FileBelow(FileBelow&&) noexcept;
    FileBelow& operator=(FileBelow&&) noexcept;
    bool is_open() const { return state_ != nullptr; }
    // Appends size bytes; false, with the reason in problem, when they cannot all be written.
    bool append(const uint8_t* bytes, size_t size, std::string& problem);
    // Sets the file's modification date (seconds since 1970 UTC).
    void set_modified(time_t moment);
    // Removes a file that could not be written whole; it is closed afterwards.
    void remove();

private:
    friend FileBelow open_below(const OutputFolder& folder, const std::string& relative, std::string& problem);
    std::unique_ptr<FileState> state_;
};

// Opens the file at relative ('/' between folders) below folder for writing,
// creating the folders that are missing, and empties it. Each step opens one
// name within the folder before it, so nothing can be slipped under it: a
// symbolic link, or anything but a folder or a file, standing on the way is
// refused, and nothing is written through it. Not open, with the reason in
// problem, when the file cannot be had.
FileBelow open_below(const OutputFolder& folder, const std::string& relative, std::string& problem);
