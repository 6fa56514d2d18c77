#include "uninstaller/installed_files.h"

#include "core32/buffer.h"
#include "core32/fatal.h"

#include <cstdint>
#include <cstring>

namespace {

// The list's bytes up to the cursor, followed by a 0 byte. The block doubles
// when it is full: a hundred thousand paths are appended without copying the
// list a hundred thousand times.
struct InstalledFileList {
    Buffer bytes;

    void append(const char* text, size_t length)
    {
        int64_t used = bytes.cursor();
        int64_t needed = used + static_cast<int64_t>(length) + 1;
        if (needed > INT32_MAX - BUFFER_HEADROOM)
            fatal_error("Out of memory");
        if (needed > bytes.size()) {
            int64_t grown = bytes.size() * 2 > needed ? bytes.size() * 2 : needed;
            if (grown > INT32_MAX - BUFFER_HEADROOM)
                grown = needed;
            bytes.resize(static_cast<int32_t>(grown < 4096 ? 4096 : grown));
        }
        std::memcpy(bytes.data() + used, text, length);
        bytes.data()[used + static_cast<int64_t>(length)] = 0;
        bytes.seek(static_cast<int32_t>(used + static_cast<int64_t>(length)));
    }
};

// Created after the library start-up (101) and the registry module's key
// stack (102), before the installer's other global objects (104 on).
__attribute__((init_priority(103))) InstalledFileList installed_file_list;

} // namespace

void record_installed_path(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return;
    installed_file_list.append(path, std::strlen(path));
    installed_file_list.append("\r\n", 2);
}

const char* installed_file_list_text()
{
    const Buffer& bytes = installed_file_list.bytes;
    return bytes.size() > 0 ? reinterpret_cast<const char*>(bytes.data()) : "";
}

size_t installed_file_list_length()
{
    return static_cast<size_t>(installed_file_list.bytes.cursor());
}

void clear_installed_file_list()
{
    installed_file_list.bytes.release();
}
