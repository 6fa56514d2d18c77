// Opening and reading whole regular files with a reason when it fails: the
// builder's inputs (manifest, texts, stub, sources) and the installers it reads
// back. A folder, a named pipe or a device is refused instead of read.
#pragma once

#include <cstdint>
#include <string>
#include <unistd.h>

// A descriptor open for reading on the regular file at path, its size in size;
// -1, with the reason in problem ("No such file or directory", "it is a
// folder", ...), when path is no regular file that can be read.
int open_regular_file(const std::string& path, int64_t& size, std::string& problem);

// Reads size bytes from fd into dest; false, with the reason, when fewer come.
bool read_exactly(int fd, void* dest, size_t size, std::string& problem);

// The whole content of the regular file at path (content is a std::string or a
// std::vector<uint8_t>); false, with the reason in problem, when it cannot be had.
template <class Container>
bool read_whole_file(const std::string& path, Container& content, std::string& problem)
{
    int64_t size = 0;
    int fd = open_regular_file(path, size, problem);
    if (fd < 0)
        return false;
    content.resize(static_cast<size_t>(size));
    bool ok = read_exactly(fd, content.data(), content.size(), problem);
    ::close(fd);
    return ok;
}
