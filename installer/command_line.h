// The command line: joining the arguments, reading atoms and switches.
#pragma once

#include "core32/string.h"

// The switches as read; a later switch overrides an earlier one.
struct Switches {
    bool automatic = false;
    bool exit_codes = false; // /e: an exit code per outcome instead of 1
    bool uninstall = false;
    bool install_dir_given = false;
    bool product_name_given = false;
    String install_dir;
    String product_name;
};

// At most this many atoms are read; the rest of the line is ignored.
constexpr int MAX_COMMAND_LINE_ATOMS = 19;

// The arguments after the program's name as one line: each trimmed, quoted
// when it holds a blank, separated by one blank.
String join_command_line(int argc, const char* const* argv);

// Removes the next atom from the front of line and returns it; quoted sections
// may stand anywhere in an atom and lose their quotes.
String read_atom(String& line);

// Reads the switches of a non-empty line into switches, taking the atoms off
// the line. Returns the message for the usage error of the first bad atom, or
// an empty text when all were good.
String read_switches(String&& line, Switches& switches);

// The usage error: the message and the usage text in the fatal-error frame.
// (Called, not inlined: the frame's format and arguments would stand at both callers.)
[[noreturn]] __attribute__((noinline)) void usage_error(const char* message);
