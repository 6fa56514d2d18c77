// Writing a file below a folder without following a symbolic link that stands
// where one of its folders or the file itself belongs: extract writes names from
// an archive into a folder that may hold anything already.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// Owns a file descriptor (-1 for none); copying is deleted.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept;

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }

private:
    int fd_;
};

// The folder at path, created when it is missing; not open, with the reason in
// problem, when that fails.
Descriptor open_folder(const std::string& path, std::string& problem);

// A file opened for writing by open_below, emptied; not open when that failed.
class FileBelow {
public:
    bool is_open() const { return file_.is_open(); }
    // Appends size bytes; false, with the reason in problem, when they cannot all be written.
    bool append(const uint8_t* bytes, size_t size, std::string& problem);
    void set_modified(time_t moment);
    // Removes a file that could not be written whole; it is closed afterwards.
    void remove();

private:
    friend FileBelow open_below(const Descriptor& folder, const std::string& relative, std::string& problem);
    Descriptor folder_; // the folder that holds the file
    std::string name_;  // its name there
    Descriptor file_;
};

// Opens the file at relative ('/' between folders) below folder for writing,
// creating the folders that are missing, and empties it. Each step opens one
// name relative to the folder before it, so nothing can be slipped under it: a
// symbolic link, or anything but a folder or a file, standing on the way is
// refused, and nothing is written through it. Not open, with the reason in
// problem, when the file cannot be had.
FileBelow open_below(const Descriptor& folder, const std::string& relative, std::string& problem);
