// The builder's system interface, the part that std::filesystem does alike on every system.
#include "tools/host.h"

#include <cerrno>
#include <cstring>

namespace host {

namespace {

#ifdef _WIN32
constexpr const char* SEPARATORS = "/\\";
#else
constexpr const char* SEPARATORS = "/";
#endif

} // namespace

std::filesystem::path fs_path(const std::string& utf8)
{
    return std::filesystem::u8path(utf8);
}

std::string utf8_text(const std::filesystem::path& path)
{
    return path.u8string();
}

bool is_absolute_path(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return true; // on Windows too: the current drive's root, never the current folder
    return fs_path(path).is_absolute();
}

std::string folder_of(const std::string& path)
{
    size_t separator = path.find_last_of(SEPARATORS);
    if (separator == std::string::npos)
        return ".";
    return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

std::string last_name(const std::string& path)
{
    size_t separator = path.find_last_of(SEPARATORS);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string last_error_text()
{
    return std::strerror(errno);
}

} // namespace host
