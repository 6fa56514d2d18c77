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

// Tests of a fatal ending run this test program again as their child: the child
// finds the mode in its environment and takes the path, the parent reads the output.

// In a child: the mode its parent asked for; empty in an ordinary run.
std::string child_mode();

// The command line that runs this program again, limited to the current test.
std::string this_test_command();

// Sets the mode for the children started while it lives.
class ChildMode {
public:
    explicit ChildMode(const std::string& mode);
    ~ChildMode();
    ChildMode(const ChildMode&) = delete;
    ChildMode& operator=(const ChildMode&) = delete;
};

// Runs the current test again as a child in the given mode.
CapturedRun run_this_test_as_child(const std::string& mode);

// What a child run of the current test printed in the test's body: the output
// after the framework's line that starts the test, up to the line that ends it
// or to the end when the child ended the process itself. "(not started)" when
// the test never started.
std::string child_test_output(const CapturedRun& run);
