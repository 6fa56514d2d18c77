// Child processes.
#pragma once

// run_process option: return only when the child has ended.
constexpr int RUN_WAIT = 2;

// Starts the command line as a child process at normal priority, with the
// program's environment and console, no handles inherited, in directory (the
// program's current directory when it is null or empty). With RUN_WAIT it
// waits without a time limit for the child to end. false when the child cannot
// be started; its exit code is not looked at.
bool run_process(const char* command_line, int options, const char* directory = nullptr);

// Gives up the processor for about the given time.
void sleep_milliseconds(unsigned milliseconds);
