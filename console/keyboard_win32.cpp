#include "core32/keyboard.h"

#include <conio.h>
#include <windows.h>

namespace {

// Keys come only from a console. Input redirected from NUL, a file or a pipe
// (a service, a deployment tool) brings none, and nothing may wait for one:
// the console's own input would be read instead, where nobody types.
// The console's input handle; null when standard input is no console.
HANDLE console_input()
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    return input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) ? input : nullptr;
}

} // namespace

bool key_pending()
{
    HANDLE input = console_input();
    if (!input)
        return false;
    if (_kbhit())
        return true;
    // A console fed from a terminal (as under Wine over SSH) fetches typed keys
    // only when asked for input: ask, and give it a moment to deliver them.
    WaitForSingleObject(input, 0);
    WaitForSingleObject(input, 50);
    return _kbhit() != 0;
}

int read_key()
{
    return console_input() ? _getch() : -1;
}
