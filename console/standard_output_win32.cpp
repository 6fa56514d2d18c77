#include "core32/standard_output.h"

#include <windows.h>


namespace {

constexpr int PIECE = 4096; // characters converted and written at a time

struct StandardOutput {
    HANDLE handle = nullptr;
    bool console = false;
};

// Where standard output goes: a console, or a pipe, a file or a device. Asked
// once: it does not change during a run, and the question is a call into the
// system for every line printed.
const StandardOutput& standard_output()
{
    static bool asked = false;
    static StandardOutput output;
    if (!asked) {
        asked = true;
        output.handle = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        output.console = output.handle != nullptr && output.handle != INVALID_HANDLE_VALUE &&
                         GetConsoleMode(output.handle, &mode);
    }
    return output;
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

// Writes a piece of at most PIECE bytes to a pipe, a file or a device as the C
// runtime's text mode always has (a carriage return before every line feed),
// straight to the handle: the runtime's own writing costs milliseconds a line
// under Wine when the output is a device such as NUL. Every byte may double:
// the piece fits twice its size. Nothing can be done about a write that fails.
void write_as_text(HANDLE handle, const char* text, int length)
{
    char piece[2 * PIECE];
    int filled = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] == '\n')
            piece[filled++] = '\r';
        piece[filled++] = text[i];
    }
    DWORD written = 0;
    WriteFile(handle, piece, static_cast<DWORD>(filled), &written, nullptr);
}

} // namespace

void write_standard_output(const char* text, int length)
{
    const StandardOutput& output = standard_output();
    const char* rest = text;
    int left = length;
    // The console's code page is its own (OEM as a rule); the program's texts are
    // in the program's (UTF-8): written as wide characters, they show as they are.
    // Anything else gets the bytes as they are, in pieces of the same size.
    while (left > 0) {
        int length = left < PIECE ? left : PIECE;
        // A piece ends on a whole character: not inside a UTF-8 sequence.
        while (length < left && length > 0 && (static_cast<unsigned char>(rest[length]) & 0xC0) == 0x80)
            --length;
        if (length == 0)
            length = left < PIECE ? left : PIECE;
        if (!output.console || !write_wide(output.handle, rest, length))
            write_as_text(output.handle, rest, length);
        rest += length;
        left -= length;
    }
}
