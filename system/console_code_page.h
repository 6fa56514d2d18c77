// The console's code page, for the text that the command interpreter reads:
// it reads a batch file in the console's code page (OEM as a rule), not in the
// program's (UTF-8, see installer/setup.manifest). Nothing here prints.
#pragma once

#include "core32/string.h"

// Converts text from the program's code page to the console's input code page
// (the OEM code page when there is no console). false, text unchanged, when a
// character of it has no place in that code page.
bool to_console_code_page(String& text);

// While it lives, the console reads and writes UTF-8 (code page 65001), which
// the command interpreter of Windows 10 and later follows; the console's own
// code pages come back at its end. Without a console it does nothing.
class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    unsigned input_ = 0;  // 0: not changed
    unsigned output_ = 0;
};
