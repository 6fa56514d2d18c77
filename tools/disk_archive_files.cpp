/*
 * Serves reads at given offsets from a program file and its continuation pieces; the constructor
 * opens the program and derives the folder that open_piece later looks in.
 */
#include "tools/disk_archive_files.h"

#include "tools/regular_file.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

DiskArchiveFile::~DiskArchiveFile()
{
    close();
}

void DiskArchiveFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Marks the file as not open, so a second close, from open or the destructor, does nothing.
    fd_ = -1;
}

bool DiskArchiveFile::open(const std::string& path)
{
    close();
    int64_t size = 0;
    fd_ = open_regular_file(path, size, problem_);
    return fd_ >= 0;
}

int64_t DiskArchiveFile::size()
{
    struct stat info {};
    if (fd_ < 0 || fstat(fd_, &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

bool DiskArchiveFile::read_at(int64_t position, void* dest, int32_t n)
{
    if (fd_ < 0 || position < 0 || n < 0)
        return false;
    auto* to = static_cast<char*>(dest);
    while (n > 0) {
        ssize_t got = pread(fd_, to, static_cast<size_t>(n), static_cast<off_t>(position));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before n bytes came; dest may then be partly filled.
        if (got <= 0)
            return false;
        to += got;
        position += got;
        n -= static_cast<int32_t>(got);
    }
    return true;
}

DiskArchiveFiles::DiskArchiveFiles(const std::string& program_path) : program_path_(program_path)
{
    size_t slash = program_path.rfind('/');
    // "out/setup.exe" gives "out", "setup.exe" gives "." and "/setup.exe" gives "/".
    folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : program_path.substr(0, slash);
    program_.open(program_path);
}

std::string DiskArchiveFiles::piece_path(int disk) const
{
    // The root folder is dropped here, as the added slash would otherwise double it.
    return (folder_ == "/" ? "" : folder_) + "/" + continuation_name(disk).c_str();
}

ArchiveFile* DiskArchiveFiles::open_piece(int disk)
{
    return piece_.open(piece_path(disk)) ? &piece_ : nullptr;
}
