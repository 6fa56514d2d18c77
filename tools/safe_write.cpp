/*
 * Opens a file for writing below a folder, going down one name at a time: each folder is opened
 * relative to the descriptor of the one before it, and a symbolic link is refused at each of these
 * steps. The file is emptied only after its open descriptor has proved to be a regular file. The
 * result keeps the last folder's descriptor beside the file's, so that a later removal acts in
 * that same folder. Descriptors close themselves, which lets every failure simply return.
 */
#include "tools/safe_write.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why name below folder could not be opened (error is the open's errno): what
// stands there when that is the cause, else the system's reason. Only a message
// comes of it; nothing is opened by this name again.
std::string reason_of(int folder, const std::string& name, int error, bool for_folder)
{
    struct stat info {};
    // Looks at the link itself, not at what it leads to. This call may change errno, which is why
    // the open's error comes in as an argument.
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode))
            return std::string("a symbolic link stands for ") + (for_folder ? "one of its folders" : "the file") +
                   "; nothing is written through it";
        if (for_folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
            return for_folder ? "something other than a folder stands for one of its folders"
                              : "something other than a file stands there";
    }
    return std::strerror(error);
}

bool write_all(int fd, const uint8_t* content, size_t size)
{
    while (size > 0) {
        // write may take only a part of the bytes; the loop goes on with the rest.
        ssize_t written = write(fd, content, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        content += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

Descriptor::~Descriptor()
{
    if (fd_ >= 0)
        close(fd_);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    // Moving a descriptor onto itself would otherwise close it. Setting the other to -1 leaves one
    // owner, so nothing is closed twice.
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Descriptor open_folder(const std::string& path, std::string& problem)
{
    // EEXIST says only that something has this name; O_DIRECTORY below refuses it if it is no
    // folder. Unlike the steps in open_below, a symbolic link is followed here.
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        problem = std::strerror(errno);
        return Descriptor();
    }
    Descriptor folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.is_open())
        problem = std::strerror(errno);
    return folder;
}

FileBelow open_below(const Descriptor& folder, const std::string& relative, std::string& problem)
{
    FileBelow result;
    // A duplicate, since the loop closes current as it goes down and the caller's descriptor must
    // stay open.
    Descriptor current(fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
    size_t start = 0;
    // For "a/b/c.txt" this opens a, then b inside it, and leaves start at "c.txt", the name of the
    // file.
    for (size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
        std::string part = relative.substr(start, slash - start);
        // A doubled slash, as in "a//b", names no folder.
        if (part.empty())
            continue;
        // An existing folder is fine; whatever else stands there fails to open below.
        mkdirat(current.get(), part.c_str(), 0777);
        Descriptor next(openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.is_open()) {
            problem = reason_of(current.get(), part, errno, true /*for_folder*/);
            return result;
        }
        current = std::move(next);
    }

    // Not truncated on opening: only a regular file is emptied. O_NONBLOCK keeps
    // a named pipe from holding the open forever.
    std::string name = relative.substr(start);
    Descriptor file(
        openat(current.get(), name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!file.is_open()) {
        problem = reason_of(current.get(), name, errno, false /*for_folder*/);
        return result;
    }
    struct stat info {};
    // O_NOFOLLOW refuses links but not pipes or devices, so the type is checked on what was really
    // opened.
    if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "something other than a file stands there";
        return result;
    }
    if (ftruncate(file.get(), 0) != 0) {
        problem = std::strerror(errno);
        return result;
    }
    // Filled in only once everything has succeeded: on the earlier returns is_open() is false.
    result.folder_ = std::move(current);
    result.name_ = name;
    result.file_ = std::move(file);
    return result;
}

bool FileBelow::append(const uint8_t* bytes, size_t size, std::string& problem)
{
    if (!write_all(file_.get(), bytes, size)) {
        problem = std::strerror(errno);
        return false;
    }
    return true;
}

void FileBelow::set_modified(time_t moment)
{
    // The first entry is the time of last access, the second that of last modification.
    struct timespec times[2] = {{moment, 0}, {moment, 0}};
    futimens(file_.get(), times);
}

void FileBelow::remove()
{
    // The name is looked up in the folder held open, not by its whole path again. Afterwards the
    // file counts as closed, so a second call removes nothing.
    if (file_.is_open())
        unlinkat(folder_.get(), name_.c_str(), 0);
    file_ = Descriptor();
}
