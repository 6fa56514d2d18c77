// The builder's system interface on POSIX systems (Linux, macOS).
#include "tools/host.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace host {

// The facts are reset before the call, so after any failure, not just a missing path, kind is
// missing and only problem tells the reason.
bool file_facts(const std::string& path, bool follow_links, FileFacts& facts, std::string& problem)
{
    facts = FileFacts();
    struct stat info {};
    // Only lstat can report a link itself. With stat, a link whose target is gone fails like a
    // path where nothing stands.
    if ((follow_links ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    facts.kind = S_ISREG(info.st_mode)   ? FileKind::regular
                 : S_ISDIR(info.st_mode) ? FileKind::folder
                 : S_ISLNK(info.st_mode) ? FileKind::link
                                         : FileKind::other;
    facts.size = static_cast<int64_t>(info.st_size);
    facts.modified = info.st_mtime;
    return true;
}

std::tm utc_fields(time_t moment)
{
    std::tm fields {};
    gmtime_r(&moment, &fields);
    return fields;
}

std::tm local_fields(time_t moment)
{
    std::tm fields {};
    localtime_r(&moment, &fields);
    return fields;
}

std::string own_program_path()
{
#ifdef __APPLE__
    uint32_t size = 0;
    // With no room given, this call fails but sets size to the bytes needed, the closing null
    // included.
    _NSGetExecutablePath(nullptr, &size);
    std::string path(size, '\0');
    if (_NSGetExecutablePath(&path[0], &size) != 0)
        return "";
    // Drops the closing null and whatever follows it, which would otherwise count as part of the
    // path.
    path.resize(std::strlen(path.c_str()));
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(path, error);
    // If links cannot be resolved, the path as the loader gave it still serves.
    return error ? path : real.string();
#else
    char self[PATH_MAX];
    // readlink writes no closing null, so the returned length alone marks the text's end.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return "";
    return std::string(self, static_cast<size_t>(length));
#endif
}

std::vector<std::string> utf8_arguments(int argc, char** argv)
{
    // The bytes pass through unconverted, with the program's name first.
    return std::vector<std::string>(argv, argv + argc);
}

void prepare_console() {}

std::string system_error_text(unsigned long code)
{
    return std::strerror(static_cast<int>(code));
}

bool standard_error_is_terminal()
{
    return isatty(STDERR_FILENO) != 0;
}

} // namespace host
