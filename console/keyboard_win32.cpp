#include "core32/keyboard.h"

#include <conio.h>
#include <windows.h>

namespace {

// Keys come only from a console. Input redirected from NUL, a file or a pipe
// (a service, a deployment tool) brings none, and nothing may wait for one:
// the console's own input would be read instead, where nobody types.
bool console_input()
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    return input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode);
}

} // namespace

bool key_pending()
{
    if (!console_input())
        return false;
    if (_kbhit())
        return true;
    // A console fed from a terminal (as under Wine over SSH) fetches typed keys
    // only when asked for input: ask, and give it a moment to deliver them.
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE)
        return false;
    WaitForSingleObject(input, 0);
    WaitForSingleObject(input, 50);
    return _kbhit() != 0;
}

int read_key()
{
    return console_input() ? _getch() : -1;
}
