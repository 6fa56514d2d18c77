#include "tools/regular_file.h"

#include "tools/host.h"

#include <cerrno>

bool open_regular_file(const std::string& path, std::ifstream& in, int64_t& size, std::string& problem)
{
    host::FileFacts facts;
    if (!host::file_facts(path, true /*follow_links*/, facts, problem))
        return false;
    if (facts.kind != host::FileKind::regular) {
        problem = facts.kind == host::FileKind::folder ? "it is a folder" : "it is not a regular file";
        return false;
    }
    errno = 0;
    in.open(host::fs_path(path), std::ios::binary);
    if (!in.is_open()) {
        problem = errno ? host::last_error_text() : "it cannot be opened";
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (end < 0 || !in) {
        problem = "its size cannot be read";
        in.close();
        return false;
    }
    size = static_cast<int64_t>(end);
    return true;
}

bool read_exactly(std::ifstream& in, void* dest, size_t size, std::string& problem)
{
    in.read(static_cast<char*>(dest), static_cast<std::streamsize>(size));
    if (static_cast<size_t>(in.gcount()) != size) {
        problem = in.bad() ? "it cannot be read" : "it became shorter while it was read";
        return false;
    }
    return true;
}
