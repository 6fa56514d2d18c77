// Runs a Windows program under wine64 the way a user at a terminal would:
// standard input on a pseudo-terminal (so the program's console reads keys from
// it), standard output on a pipe (so the output arrives byte for byte).
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace scenario {

using namespace std::chrono_literals;

// How long a step may take before the test gives up; generous, since a Wine
// process start costs seconds on a loaded machine.
constexpr std::chrono::milliseconds STEP_TIMEOUT = 60s;

class WineProcess {
public:
    // Starts program (a Linux path to a .exe) with the arguments, in working_dir
    // when given. The environment of the private prefix comes from the wine-run script.
    WineProcess(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& working_dir = "");
    ~WineProcess();
    WineProcess(const WineProcess&) = delete;
    WineProcess& operator=(const WineProcess&) = delete;

    // Waits until text appears in the output behind the last text waited for.
    // Returns false on timeout or when the program ended without printing it.
    bool wait_for(const std::string& text, std::chrono::milliseconds timeout = STEP_TIMEOUT);

    // Writes bytes to the terminal: the program reads them as key presses.
    void send_keys(const std::string& keys);

    // Answers the prompt just waited for: the program discards keys typed before
    // its prompt is complete, so this lets it settle first, then sends the keys.
    void reply(const std::string& keys);

    // true while the program has not ended after waiting up to the given time.
    bool still_running_after(std::chrono::milliseconds time);

    // Waits for the end of the program and collects the rest of its output.
    // Returns the exit code, or -1 on timeout (the program is then killed).
    int wait_exit(std::chrono::milliseconds timeout = STEP_TIMEOUT);

    // All standard output so far.
    const std::string& output() const { return output_; }
    // All standard error so far (Wine's own messages would land here).
    const std::string& errors() const { return errors_; }

private:
    // Reads whatever is available within the time; false once the output is closed.
    bool pump(std::chrono::milliseconds time);
    bool reap(bool block);
    // After the end: collects the output still in the pipe.
    void drain();

    int pid_ = -1;
    int terminal_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    bool exited_ = false;
    int exit_code_ = -1;
    std::string output_;
    std::string errors_;
    std::string terminal_echo_;
    size_t search_from_ = 0;
};

// Runs the program with no keys to send, input from a terminal, and returns its
// output; the exit code goes to *exit_code.
std::string run_to_end(const std::string& program, const std::vector<std::string>& arguments,
                       int* exit_code);

// Runs the program until it prints "Press any key to exit.", checks that it
// then waits for a key, presses one and returns the whole output; the exit
// code must be 1 (failures are test failures).
std::string run_until_key_wait(const std::string& program, const std::vector<std::string>& arguments);

// How a run without console input ended.
struct Ended {
    int exit_code = -1;
    std::string output;
    std::string errors; // what Wine (or wine-run) wrote to standard error
};

// Runs the program with standard input on /dev/null, as under a service or a
// deployment tool: nothing waits for a key. A run that has not ended after two
// minutes is killed and gives exit code 124.
Ended run_without_input(const std::string& program, const std::vector<std::string>& arguments);

// The same for a Linux program (the native builder): run as it is, not under Wine.
Ended run_natively_without_input(const std::string& program, const std::vector<std::string>& arguments);

// The path of the wine-run script of this build.
std::string wine_run_path();

} // namespace scenario
