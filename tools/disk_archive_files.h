// The files of a built installer as the builder reads them back: the program
// file and the continuation pieces beside it. A piece that is
// missing, or is no regular file, cannot be had (open_piece gives null).
#pragma once

#include "archive/archive_layout.h"

#include <fstream>
#include <string>

// One regular file opened for reading; size() is -1 when it is not open.
class DiskArchiveFile : public ArchiveFile {
public:
    DiskArchiveFile() = default;
    ~DiskArchiveFile();
    DiskArchiveFile(const DiskArchiveFile&) = delete;
    DiskArchiveFile& operator=(const DiskArchiveFile&) = delete;

    // False, nothing open, when path is not a regular file that can be read.
    bool open(const std::string& path);
    bool is_open() const { return file_.is_open(); }
    // Why the last open failed ("No such file or directory", "it is a folder").
    const std::string& problem() const { return problem_; }

    int64_t size() override;
    bool read_at(int64_t position, void* dest, int32_t n) override;

private:
    void close();
    std::ifstream file_;
    std::string problem_;
};

class DiskArchiveFiles : public ArchiveFiles {
public:
    // Opens the program file; see is_open().
    explicit DiskArchiveFiles(const std::string& program_path);

    bool is_open() const { return program_.is_open(); }
    // Why the program file cannot be read.
    const std::string& problem() const { return program_.problem(); }
    ArchiveFile& program() override { return program_; }
    // One piece is open at a time: opening the next closes the one before.
    ArchiveFile* open_piece(int disk) override;

    // The path of continuation piece number disk, beside the program file.
    std::string piece_path(int disk) const;

private:
    std::string program_path_;
    std::string folder_;
    DiskArchiveFile program_;
    DiskArchiveFile piece_;
};
