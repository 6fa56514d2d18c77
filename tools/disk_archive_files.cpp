/*
 * Gives the archive reader sizes and positioned reads over ordinary files, reusing one stream
 * object for successive pieces.
 */
#include "tools/disk_archive_files.h"

#include "tools/regular_file.h"

#include "tools/host.h"

DiskArchiveFile::~DiskArchiveFile()
{
    close();
}

void DiskArchiveFile::close()
{
    if (file_.is_open())
        file_.close();
    file_.clear();
}

bool DiskArchiveFile::open(const std::string& path)
{
    close();
    int64_t size = 0;
    if (open_regular_file(path, file_, size, problem_))
        return true;
    close();
    return false;
}

int64_t DiskArchiveFile::size()
{
    if (!file_.is_open())
        return -1;
    // A read that met the end leaves error bits behind that would make the next operation fail, so
    // they are cleared first.
    file_.clear();
    file_.seekg(0, std::ios::end);
    std::streamoff end = file_.tellg();
    return file_ ? static_cast<int64_t>(end) : -1;
}

bool DiskArchiveFile::read_at(int64_t position, void* dest, int32_t n)
{
    if (!file_.is_open() || position < 0 || n < 0)
        return false;
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(position));
    file_.read(static_cast<char*>(dest), n);
    // A short read near the end of the file counts as a failure, even though dest is partly
    // filled.
    return file_.gcount() == n;
}

DiskArchiveFiles::DiskArchiveFiles(const std::string& program_path) : program_path_(program_path)
{
    folder_ = host::folder_of(program_path);
    program_.open(program_path);
}

std::string DiskArchiveFiles::piece_path(int disk) const
{
    // A root folder is already a separator, so it is dropped to avoid a doubled one.
    return (folder_ == "/" || folder_ == "\\" ? "" : folder_) + "/" + continuation_name(disk).c_str();
}

ArchiveFile* DiskArchiveFiles::open_piece(int disk)
{
    return piece_.open(piece_path(disk)) ? &piece_ : nullptr;
}
