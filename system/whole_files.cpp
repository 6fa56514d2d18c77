#include "system/whole_files.h"

#include <windows.h>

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

// Writes all of text to the open handle. Each call's count is checked: a disk
// that fills up shows here, not at a close that may report nothing.
bool write_all(HANDLE handle, const char* text, size_t length)
{
    while (length > 0) {
        DWORD piece = length > (1u << 30) ? (1u << 30) : static_cast<DWORD>(length);
        DWORD written = 0;
        if (!WriteFile(handle, text, piece, &written, nullptr) || written != piece)
            return false;
        text += piece;
        length -= piece;
    }
    return true;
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
    return write_file_bytes(path, text ? text : "", text ? std::strlen(text) : 0);
}

bool write_file_bytes(const char* path, const void* bytes, size_t length)
{
    if (path == nullptr || path[0] == 0 || (bytes == nullptr && length > 0))
        return false;
    // Written beside the file and then put in its place: a write that fails
    // (a full disk) leaves the earlier content as it was.
    String temporary = String(path) + WRITING_SUFFIX;
    HANDLE handle = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool written = write_all(handle, static_cast<const char*>(bytes), length) && FlushFileBuffers(handle);
    bool closed = CloseHandle(handle) != 0;
    if (written && closed && MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileA(temporary.c_str());
    return false;
}

bool append_to_file(const char* path, const char* text)
{
    if (path == nullptr || path[0] == 0)
        return false;
    HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER zero{}, end{};
    bool appended = SetFilePointerEx(handle, zero, &end, FILE_END) &&
                    write_all(handle, text ? text : "", text ? std::strlen(text) : 0) && FlushFileBuffers(handle);
    if (!appended) {
        // What did not all reach the disk is taken back: the file keeps what it held.
        if (SetFilePointerEx(handle, end, nullptr, FILE_BEGIN))
            SetEndOfFile(handle);
    }
    return CloseHandle(handle) != 0 && appended;
}
