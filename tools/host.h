// What the builder needs from the system it runs on, behind one small
// interface: paths as UTF-8 text, a file's kind, size and date, the calendar
// fields of a moment, the program's own file and its arguments, and whether
// standard error is a terminal. host.cpp holds what std::filesystem does alike
// everywhere; host_posix.cpp (Linux, macOS) and host_windows.cpp what must
// differ. Every path the builder handles is UTF-8 text, on Windows too: it
// becomes a wide-character path only here, never text in the ANSI code page.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace host {

// The file-system path that UTF-8 text names, and back ('/' or '\' as the
// system writes them).
std::filesystem::path fs_path(const std::string& utf8);
std::string utf8_text(const std::filesystem::path& path);

// True for a path that does not depend on the current folder ("/x" here,
// "C:\x" or "\\server\x" on Windows).
bool is_absolute_path(const std::string& path);

// The folder part of path: "." when it names none, "/" for a file at the root.
// Both '/' and, on Windows, '\' end a folder.
std::string folder_of(const std::string& path);

// The part of path after its last folder separator.
std::string last_name(const std::string& path);

enum class FileKind { missing, regular, folder, link, other };

struct FileFacts {
    FileKind kind = FileKind::missing;
    int64_t size = 0;     // a regular file's size in bytes
    time_t modified = 0;  // seconds since 1970-01-01 00:00 UTC
};

// What stands at path: links are followed unless follow_links is false, and
// then a link is FileKind::link. False, with the reason in problem, when it
// cannot be found out; a path where nothing stands is kind missing and false.
bool file_facts(const std::string& path, bool follow_links, FileFacts& facts, std::string& problem);

// The calendar fields of a moment, in universal time or in the builder's time zone.
std::tm utc_fields(time_t moment);
std::tm local_fields(time_t moment);

// The running program's own file (UTF-8); "" when the system cannot say.
std::string own_program_path();

// The program's arguments as UTF-8 (on Windows taken from the wide command
// line, whatever the code page).
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Prepares the standard streams: on Windows a console shows UTF-8 text.
void prepare_console();

// True when standard error is a terminal that can redraw a line in place.
bool standard_error_is_terminal();

// The text of the C runtime's last error (errno) for a file call that failed.
std::string last_error_text();

// The system's text for an error code of its own calls (errno on POSIX,
// GetLastError() on Windows), without a closing full stop.
std::string system_error_text(unsigned long code);

} // namespace host
