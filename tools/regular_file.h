// Opening and reading whole regular files with a reason when it fails: the
// builder's inputs (manifest, texts, stub, sources) and the installers it reads
// back. A folder, a named pipe or a device is refused instead of read.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

// Opens the regular file at path (UTF-8) for reading into in, its size in
// size; false, with the reason in problem ("No such file or directory", "it is
// a folder", ...), when path is no regular file that can be read. What stands
// there is looked at before it is opened, so a named pipe never holds the open.
bool open_regular_file(const std::string& path, std::ifstream& in, int64_t& size, std::string& problem);

// Reads size bytes from in; false, with the reason, when fewer come.
bool read_exactly(std::ifstream& in, void* dest, size_t size, std::string& problem);

// The whole content of the regular file at path (content is a std::string or a
// std::vector<uint8_t>); false, with the reason in problem, when it cannot be had.
template <class Container>
bool read_whole_file(const std::string& path, Container& content, std::string& problem)
{
    std::ifstream in;
    int64_t size = 0;
    if (!open_regular_file(path, in, size, problem))
        return false;
    content.resize(static_cast<size_t>(size));
    return read_exactly(in, content.data(), content.size(), problem);
}
