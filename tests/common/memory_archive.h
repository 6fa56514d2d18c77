// An archive held in memory, read through the reader's own file interfaces: the
// program file and its continuation pieces, each an exact-size vector so that a
// read past its end is one the address sanitizer sees.
#pragma once

#include "archive/archive_layout.h"

#include <cstdint>
#include <cstring>
#include <vector>

class MemoryFile : public ArchiveFile {
public:
    explicit MemoryFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    int64_t size() override { return static_cast<int64_t>(bytes_.size()); }
    bool read_at(int64_t position, void* dest, int32_t n) override
    {
        if (position < 0 || n < 0 || position + n > size())
            return false;
        if (n > 0)
            std::memcpy(dest, bytes_.data() + position, static_cast<size_t>(n));
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
};

class MemoryArchive : public ArchiveFiles {
public:
    // files[0] is the program file, files[1] Disk2.QVN, and so on.
    explicit MemoryArchive(const std::vector<std::vector<uint8_t>>& files)
    {
        for (const std::vector<uint8_t>& file : files)
            files_.emplace_back(file);
    }
    ArchiveFile& program() override { return files_[0]; }
    ArchiveFile* open_piece(int disk) override
    {
        opened.push_back(disk);
        return disk >= 2 && static_cast<size_t>(disk) <= files_.size() ? &files_[disk - 1] : nullptr;
    }
    std::vector<int> opened; // the pieces asked for, in order

private:
    std::vector<MemoryFile> files_;
};
