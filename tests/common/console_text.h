// What the setup program's console output looks like on the wire.
#pragma once

#include <string>

// The text as the C runtime's text-mode output writes it: each "\n" becomes "\r\n".
inline std::string as_console_text(const std::string& text)
{
    std::string result;
    for (char c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}
