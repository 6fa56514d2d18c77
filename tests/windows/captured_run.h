// Runs a program as a child with its output collected, for tests of what a
// program prints on its way out.
#pragma once

#include <windows.h>

#include <string>

struct CapturedRun {
    DWORD exit_code = 0;
    std::string output; // standard output and standard error, in order of arrival
};

// Runs the command line with stdin on NUL and no console, so a wait for a key
// returns at once; waits up to a minute for the end. A program given apart from
// the command line is started whatever the command line's first word says; the
// directory, when given, is the child's current directory.
CapturedRun run_captured(std::string command_line, const std::string& program = "",
                         const std::string& directory = "");

// The directory of the running test program, with a trailing backslash.
std::string test_program_directory();
