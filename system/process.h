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

// Starts the command line in a new minimised console of its own, suspended and
// at idle priority, with directory as its working directory; then raises this
// process to high priority and its thread to the highest, and only then lets
// the child run. So the child works only while this program waits or once it
// has ended. Returns at once; false when the child cannot be started.
bool start_idle_process(const char* command_line, const char* directory);
