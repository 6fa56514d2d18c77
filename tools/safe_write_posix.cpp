// Writing below a folder on POSIX systems: one openat() per name, never following a link.
#include "tools/safe_write.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns a file descriptor (-1 for none).
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            if (fd_ >= 0)
                close(fd_);
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }

private:
    int fd_;
};

// Why name below folder could not be opened (error is the open's errno): what
// stands there when that is the cause, else the system's reason. Only a message
// comes of it; nothing is opened by this name again.
std::string reason_of(int folder, const std::string& name, int error, bool for_folder)
{
    struct stat info {};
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

struct FolderState {
    Descriptor folder;
};

struct FileState {
    Descriptor folder; // the folder that holds the file
    std::string name;  // its name there
    Descriptor file;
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
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        problem = std::strerror(errno);
        return result;
    }
    Descriptor folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.is_open()) {
        problem = std::strerror(errno);
        return result;
    }
    result.state_.reset(new FolderState{std::move(folder)});
    return result;
}

FileBelow open_below(const OutputFolder& folder, const std::string& relative, std::string& problem)
{
    FileBelow result;
    Descriptor current(fcntl(folder.state_->folder.get(), F_DUPFD_CLOEXEC, 0));
    size_t start = 0;
    for (size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
        std::string part = relative.substr(start, slash - start);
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
    if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "something other than a file stands there";
        return result;
    }
    if (ftruncate(file.get(), 0) != 0) {
        problem = std::strerror(errno);
        return result;
    }
    result.state_.reset(new FileState{std::move(current), name, std::move(file)});
    return result;
}

bool FileBelow::append(const uint8_t* bytes, size_t size, std::string& problem)
{
    if (!write_all(state_->file.get(), bytes, size)) {
        problem = std::strerror(errno);
        return false;
    }
    return true;
}

void FileBelow::set_modified(time_t moment)
{
    struct timespec times[2] = {{moment, 0}, {moment, 0}};
    futimens(state_->file.get(), times);
}

void FileBelow::remove()
{
    if (state_)
        unlinkat(state_->folder.get(), state_->name.c_str(), 0);
    state_.reset();
}
