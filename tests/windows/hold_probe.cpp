// Holds the file named on the command line open without sharing, so that no
// other process may delete it, until a key is pressed. The scenario tests use
// it to make a removal meet a file that is in use.
#include <conio.h>
#include <cstdio>
#include <windows.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("cannot hold %s\n", argv[1]);
        return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    _getch();
    CloseHandle(file);
    return 0;
}
