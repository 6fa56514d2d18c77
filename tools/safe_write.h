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

// Writes size bytes as the file at relative ('/' between folders) below folder,
// creating the folders that are missing, and sets its last-write time to *moment
// unless moment is null. Each step opens one name relative to the folder before
// it, so nothing can be slipped under it: a symbolic link, or anything but a
// folder or a file, standing on the way is refused, and nothing is written
// through it. False, with the reason in problem, when the file is not written.
bool write_below(const Descriptor& folder, const std::string& relative, const uint8_t* content, size_t size,
                 const time_t* moment, std::string& problem);
