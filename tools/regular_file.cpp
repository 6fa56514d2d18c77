/*
 * Opens a path, decides from the open descriptor whether it is a regular file, and reads from that
 * same descriptor, so the file that was checked is the one that is read even if the path changes
 * meanwhile.
 */
#include "tools/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

int open_regular_file(const std::string& path, int64_t& size, std::string& problem)
{
    // O_NONBLOCK keeps a named pipe standing there from holding the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        problem = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = fstat(fd, &info) != 0 ? std::strerror(errno)
                  : S_ISDIR(info.st_mode) ? "it is a folder"
                                          : "it is not a regular file";
        ::close(fd);
        return -1;
    }
    // Reads block as usual from here on.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size = static_cast<int64_t>(info.st_size);
    return fd;
}

bool read_exactly(int fd, void* dest, size_t size, std::string& problem)
{
    auto* to = static_cast<char*>(dest);
    // One read may bring fewer bytes than asked for, so it goes on until all have come.
    while (size > 0) {
        ssize_t got = ::read(fd, to, size);
        if (got < 0 && errno == EINTR)
            continue;
        // A result of 0 is the end of the file, which sets no errno and so needs a reason of its
        // own.
        if (got <= 0) {
            problem = got < 0 ? std::strerror(errno) : "it became shorter while it was read";
            return false;
        }
        to += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}
