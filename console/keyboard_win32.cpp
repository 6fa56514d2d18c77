#include "core32/keyboard.h"

#include <conio.h>
#include <windows.h>

bool key_pending()
{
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
    return _getch();
}
