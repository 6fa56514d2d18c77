// The builder's system interface on Windows: wide-character calls throughout,
// so that names in any language arrive whole whatever the ANSI code page.
// This file and safe_write_windows.cpp are the builder's only files that include
// windows.h: system/, where the setup program's Win32 owners live, has no std::string.
#include "tools/host.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace host {

namespace {

// Seconds since 1970 UTC of a FILETIME (100 ns steps since 1601 UTC).
time_t unix_seconds(const FILETIME& time)
{
    const int64_t steps = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    const int64_t from_1601_to_1970 = 116444736000000000LL;
    int64_t since_1970 = steps - from_1601_to_1970;
    // Rounded down also before 1970, as the file systems of POSIX systems give it.
    int64_t seconds = since_1970 >= 0 ? since_1970 / 10000000 : -((-since_1970 + 9999999) / 10000000);
    return static_cast<time_t>(seconds);
}

} // namespace

bool file_facts(const std::string& path, bool follow_links, FileFacts& facts, std::string& problem)
{
    facts = FileFacts();
    const std::wstring wide = fs_path(path).wstring();
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        problem = system_error_text(GetLastError());
        return false;
    }
    const bool is_link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (is_link && !follow_links) {
        facts.kind = FileKind::link;
        return true;
    }
    if (is_link) {
        // The target's facts: the handle is opened on what the link leads to.
        HANDLE file = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        BY_HANDLE_FILE_INFORMATION target {};
        if (file == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file, &target)) {
            problem = system_error_text(GetLastError());
            if (file != INVALID_HANDLE_VALUE)
                CloseHandle(file);
            return false;
        }
        CloseHandle(file);
        data.dwFileAttributes = target.dwFileAttributes;
        data.ftLastWriteTime = target.ftLastWriteTime;
        data.nFileSizeHigh = target.nFileSizeHigh;
        data.nFileSizeLow = target.nFileSizeLow;
    }
    facts.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::folder
                 : (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)  ? FileKind::other
                                                                    : FileKind::regular;
    facts.size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    facts.modified = unix_seconds(data.ftLastWriteTime);
    return true;
}

std::tm utc_fields(time_t moment)
{
    std::tm fields {};
    gmtime_s(&fields, &moment);
    return fields;
}

std::tm local_fields(time_t moment)
{
    std::tm fields {};
    localtime_s(&fields, &moment);
    return fields;
}

std::string own_program_path()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0)
            return "";
        if (length < path.size()) {
            path.resize(length);
            return utf8_text(std::filesystem::path(path));
        }
        path.resize(path.size() * 2); // cut short: a longer path
    }
}

std::vector<std::string> utf8_arguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf8_text(std::filesystem::path(wide[i])));
    LocalFree(wide);
    return arguments;
}

void prepare_console()
{
    // The builder writes UTF-8; a console shows it as such, a pipe or file gets the bytes.
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::string system_error_text(unsigned long code)
{
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length > 0 && text ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.'))
        wide.pop_back();
    return wide.empty() ? "system error " + std::to_string(code) : utf8_text(std::filesystem::path(wide));
}

bool standard_error_is_terminal()
{
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (error == INVALID_HANDLE_VALUE || !GetConsoleMode(error, &mode))
        return false;
    // The progress line is redrawn with "\r" and an erase sequence, which a
    // console follows once it processes such sequences (Windows 10 and later).
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
           SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

} // namespace host
