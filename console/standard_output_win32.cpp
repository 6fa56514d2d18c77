#include "core32/standard_output.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int PIECE = 4096; // characters converted and written at a time

// The console that standard output goes to; null when it goes to a pipe or a file.
// Asked once: where standard output goes does not change during a run, and the
// question is a call into the system for every line printed.
HANDLE output_console()
{
    static bool asked = false;
    static HANDLE console = nullptr;
    if (!asked) {
        asked = true;
        HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        if (output != nullptr && output != INVALID_HANDLE_VALUE && GetConsoleMode(output, &mode))
            console = output;
    }
    return console;
}

// Writes a piece in the console's wide characters; false when the console refuses it.
bool write_wide(HANDLE console, const char* text, int length)
{
    wchar_t wide[PIECE];
    int count = MultiByteToWideChar(CP_ACP, 0, text, length, wide, PIECE);
    if (count <= 0)
        return false;
    DWORD written = 0;
    return WriteConsoleW(console, wide, static_cast<DWORD>(count), &written, nullptr) != 0;
}

} // namespace

void write_standard_output(const char* text)
{
    HANDLE console = output_console();
    if (console == nullptr) {
        std::fputs(text, stdout);
        std::fflush(stdout);
        return;
    }
    // The console's code page is its own (OEM as a rule); the program's texts are
    // in the program's (UTF-8): written as wide characters, they show as they are.
    std::fflush(stdout);
    const char* rest = text;
    int left = static_cast<int>(std::strlen(text));
    while (left > 0) {
        int length = left < PIECE ? left : PIECE;
        // A piece ends on a whole character: not inside a UTF-8 sequence.
        while (length < left && length > 0 && (static_cast<unsigned char>(rest[length]) & 0xC0) == 0x80)
            --length;
        if (length == 0)
            length = left < PIECE ? left : PIECE;
        if (!write_wide(console, rest, length)) {
            std::fwrite(rest, 1, static_cast<size_t>(length), stdout);
            std::fflush(stdout);
        }
        rest += length;
        left -= length;
    }
}
