// Key presses from a terminal on the native build (tests and tools). Without a
// terminal on standard input there is nothing to wait for.
#include "core32/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct RawTerminal {
    termios saved{};
    bool active = false;
    RawTerminal()
    {
        if (tcgetattr(STDIN_FILENO, &saved) != 0)
            return;
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        active = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~RawTerminal()
    {
        if (active)
            tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
};

} // namespace

bool key_pending()
{
    if (!isatty(STDIN_FILENO))
        return false;
    RawTerminal raw;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) == 1 && (input.revents & POLLIN);
}

int read_key()
{
    if (!isatty(STDIN_FILENO))
        return -1;
    RawTerminal raw;
    unsigned char key = 0;
    return read(STDIN_FILENO, &key, 1) == 1 ? key : -1;
}
