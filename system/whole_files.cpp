#include "system/whole_files.h"

#include "system/directories.h"
#include "system/file.h"

#include <windows.h>

#include <cstring>

bool file_exists(const char* path)
{
    File file;
    return file.open_to_ask(path);
}

int file_size(const char* path)
{
    File file;
    return file.open_to_ask(path) ? file.size() : -1;
}

bool read_file(const char* path, String& out)
{
    out.clear();
    File file;
    if (!file.open_read(path, false /*exclusive*/))
        return false;
    int32_t size = file.size();
    if (size > 0) {
        out.set_length(size);
        // A short read keeps what it read; a failed one reads nothing.
        int32_t got = file.read_up_to(out.text(), size);
        out.truncate(got > 0 ? got : 0);
    }
    return true;
}

bool write_file(const char* path, const char* text)
{
    return write_file_bytes(path, text ? text : "", text ? std::strlen(text) : 0);
}

bool write_file_bytes(const char* path, const void* bytes, size_t length)
{
    if (path == nullptr || path[0] == 0 || (bytes == nullptr && length > 0) || length > INT32_MAX)
        return false;
    // Written beside the file and then put in its place: a write that fails
    // (a full disk) leaves the earlier content as it was. File checks every
    // write's count: a disk that fills up shows there, not at a close that may
    // report nothing.
    // A file that replaces another reaches the disk before it takes its place:
    // a crash then never leaves a damaged file where a whole one stood (an
    // earlier uninstall record). A new file has nothing to lose, and the flush
    // would cost more than the writing: on a journalling file system it commits
    // everything written before it, a whole installation (a quarter of the
    // installation of a 71 MB product under Wine).
    const bool replaces = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    String temporary(path);
    temporary.append(WRITING_SUFFIX);
    File file;
    bool written = file.create(temporary.c_str(), true /*exclusive*/) &&
                   file.write_block(bytes, static_cast<int32_t>(length)) && (!replaces || file.flush());
    file.close();
    if (written && replace_file(temporary.c_str(), path))
        return true;
    delete_file(temporary.c_str());
    return false;
}

bool append_to_file(const char* path, const char* text)
{
    if (path == nullptr || path[0] == 0)
        return false;
    File file;
    if (!file.open(path, true /*read*/, true /*write*/, true /*exclusive*/) && !file.create(path, true /*exclusive*/))
        return false;
    int32_t end = file.size();
    size_t length = text ? std::strlen(text) : 0;
    bool appended = end >= 0 && length <= static_cast<size_t>(INT32_MAX - end) && file.seek(end) &&
                    file.write_block(text, static_cast<int32_t>(length)) && file.flush();
    // What did not all reach the disk is taken back: the file keeps what it held.
    if (!appended && end >= 0)
        file.cut_to(end);
    return appended;
}
