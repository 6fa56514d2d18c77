#include "system/whole_files.h"

#include <cstdio>
#include <cstring>

namespace {

// The size of an open stream; the position is at the end afterwards. -1 when
// it cannot be had.
long stream_size(FILE* stream)
{
    if (std::fseek(stream, 0, SEEK_END) != 0)
        return -1;
    return std::ftell(stream);
}

bool write_stream(const char* path, const char* text, const char* mode)
{
    if (path == nullptr)
        return false;
    FILE* stream = std::fopen(path, mode);
    if (stream == nullptr)
        return false;
    size_t length = text ? std::strlen(text) : 0;
    bool written = std::fwrite(text ? text : "", 1, length, stream) == length;
    // The bytes may still sit in the stream's buffer: a failed close lost them.
    bool closed = std::fclose(stream) == 0;
    return written && closed;
}

} // namespace

int file_size(const char* path)
{
    if (path == nullptr)
        return -1;
    FILE* stream = std::fopen(path, "rb");
    if (stream == nullptr)
        return -1;
    long size = stream_size(stream);
    std::fclose(stream);
    return static_cast<int>(size);
}

bool read_file(const char* path, String& out)
{
    out.clear();
    if (path == nullptr)
        return false;
    FILE* stream = std::fopen(path, "rb");
    if (stream == nullptr)
        return false;
    long size = stream_size(stream);
    if (size > 0 && std::fseek(stream, 0, SEEK_SET) == 0) {
        out.set_length(static_cast<int>(size));
        size_t got = std::fread(out.text(), 1, static_cast<size_t>(size), stream);
        out.truncate(static_cast<int>(got));
    }
    std::fclose(stream);
    return true;
}

bool write_file(const char* path, const char* text)
{
    return write_stream(path, text, "wb");
}

bool append_to_file(const char* path, const char* text)
{
    return write_stream(path, text, "a+b");
}
