/*
 * Runs a program through the wine-run script on a pseudo-terminal and two pipes, so that a test
 * can wait for text, press keys and wait for the end. Output enters the buffers through pump
 * alone, so the waiting methods call it in short slices and ask reap in between whether the child
 * has ended. After the end, wait_for and wait_exit let drain fetch what is still in the pipe. The
 * search position only moves forward, so texts must be awaited in the order they are printed. The
 * free functions at the end wrap whole runs.
 */
#include "wine_process.h"

#include "installed_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace scenario {

namespace {

using Clock = std::chrono::steady_clock;

// Leaves -1 behind, which marks the stream as closed for pump and send_keys and makes a second
// call do nothing.
void close_fd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace

std::string wine_run_path()
{
    const char* path = std::getenv("QV_WINE_RUN");
    return path ? path : QV_WINE_RUN;
}

WineProcess::WineProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& working_dir)
{
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed: " + std::string(strerror(errno)));
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        throw std::runtime_error("pipe failed");

    std::string runner = wine_run_path();
    std::vector<std::string> argv_text{runner, program};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    // The pointers lead into argv_text, which must stay unchanged until execv; both are built
    // before fork, so the child allocates nothing.
    std::vector<char*> argv;
    for (auto& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // A new session has no controlling terminal, and only its leader can take the slave as one
        // with TIOCSCTTY, so this comes first.
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(master);
        close(slave);
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        if (!working_dir.empty() && chdir(working_dir.c_str()) != 0)
            _exit(126);
        // execv returns only on failure; _exit then ends the child without running the exit
        // handlers copied from the test process.
        execv(runner.c_str(), argv.data());
        _exit(127);
    }
    // While the parent held these write ends, reading the pipes would never report their end.
    close(slave);
    close(out[1]);
    close(err[1]);
    terminal_ = master;
    stdout_ = out[0];
    stderr_ = err[0];
    // With O_NONBLOCK a read or write that cannot proceed returns EAGAIN instead of holding the
    // test past its deadline.
    for (int fd : {terminal_, stdout_, stderr_})
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

WineProcess::~WineProcess()
{
    if (!exited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        reap(true);
    }
    close_fd(terminal_);
    close_fd(stdout_);
    close_fd(stderr_);
}

bool WineProcess::pump(std::chrono::milliseconds time)
{
    // poll skips negative descriptors, so closed streams need no special case. The order must
    // match sinks and the index tests below.
    pollfd fds[3] = {{stdout_, POLLIN, 0}, {stderr_, POLLIN, 0}, {terminal_, POLLIN, 0}};
    std::string* sinks[3] = {&output_, &errors_, &terminal_echo_};
    int ready = poll(fds, 3, static_cast<int>(time.count()));
    if (ready <= 0)
        return stdout_ >= 0;
    for (int i = 0; i < 3; ++i) {
        // A hang-up can come with data still unread, so it leads to a read too; only an end or a
        // real error there closes the stream.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char chunk[4096];
        ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
        if (n > 0) {
            sinks[i]->append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            // End of that stream (the terminal reports EIO once the child is gone).
            if (i == 0)
                close_fd(stdout_);
            else if (i == 1)
                close_fd(stderr_);
            else
                close_fd(terminal_);
        }
    }
    return stdout_ >= 0;
}

// Collects the exit status once; later calls answer from exited_, since the process number may by
// then belong to another process. Death by a signal becomes 128 plus its number, so SIGKILL (9)
// gives 137.
bool WineProcess::reap(bool block)
{
    if (exited_)
        return true;
    int status = 0;
    pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (r == pid_) {
        exited_ = true;
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return exited_;
}

bool WineProcess::wait_for(const std::string& text, std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    for (;;) {
        size_t at = output_.find(text, search_from_);
        if (at != std::string::npos) {
            // The next search starts behind this match: "Error code: 50" (14 characters) found at
            // 100 moves it to 114, so one prompt cannot satisfy two waits.
            search_from_ = at + text.size();
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pump(std::min(left, std::chrono::milliseconds(100)));
        if (reap(false)) {
            // The program may have printed the text after the last pump and then ended, so the
            // rest is collected before the final search.
            drain();
            size_t last = output_.find(text, search_from_);
            if (last == std::string::npos)
                return false; // the program ended without printing it
            search_from_ = last + text.size();
            return true;
        }
    }
}

void WineProcess::send_keys(const std::string& keys)
{
    if (terminal_ < 0)
        return;
    // The terminal may take only part of the keys; done counts the bytes accepted, and a full
    // buffer is tried again at once.
    size_t done = 0;
    while (done < keys.size()) {
        ssize_t n = write(terminal_, keys.data() + done, keys.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
    }
}

void WineProcess::reply(const std::string& keys)
{
    still_running_after(std::chrono::milliseconds(300));
    // output_ grows only inside pump, so even an immediate answer is not yet counted when the size
    // is taken after this call.
    send_keys(keys);
    // On a loaded machine the program may reach its reading only after the keys
    // came, and it discards keys typed before it reads: when nothing at all
    // follows the keys for a while, they went that way and are typed once more.
    // (A key the program ignores costs the wait and is ignored twice.)
    const size_t before = output_.size();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (output_.size() == before && Clock::now() < deadline) {
        pump(std::chrono::milliseconds(50));
        if (reap(false))
            return;
    }
    if (output_.size() == before)
        send_keys(keys);
}

bool WineProcess::still_running_after(std::chrono::milliseconds time)
{
    auto deadline = Clock::now() + time;
    while (Clock::now() < deadline) {
        pump(std::chrono::milliseconds(50));
        if (reap(false))
            return false;
    }
    return !reap(false);
}

int WineProcess::wait_exit(std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    while (!reap(false)) {
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            reap(true);
            return -1;
        }
        pump(std::chrono::milliseconds(50));
    }
    drain();
    return exit_code_;
}

void WineProcess::drain()
{
    // Collect what is still on its way; a helper process of Wine's may keep the
    // pipe open, so stop once nothing more arrives.
    while (stdout_ >= 0) {
        size_t before = output_.size();
        pump(std::chrono::milliseconds(200));
        if (output_.size() == before)
            break;
    }
}

std::string run_until_key_wait(const std::string& program, const std::vector<std::string>& arguments)
{
    WineProcess process(program, arguments);
    EXPECT_TRUE(process.wait_for("Press any key to exit.")) << process.output();
    // The 300 ms also let the prompt settle, so send_keys is enough here and reply is not needed.
    EXPECT_TRUE(process.still_running_after(300ms)) << "no wait for a key";
    process.send_keys("x");
    EXPECT_EQ(process.wait_exit(), 1);
    return process.output();
}

std::string run_to_end(const std::string& program, const std::vector<std::string>& arguments,
                       int* exit_code)
{
    WineProcess process(program, arguments);
    int code = process.wait_exit();
    if (exit_code)
        *exit_code = code;
    return process.output();
}

namespace {

// Runs a shell command line with standard input on /dev/null, keeping what it
// writes to standard output and to standard error apart.
Ended run_command_without_input(std::string command)
{
    char pattern[] = "/tmp/qv-unattended-XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // Standard error is kept apart: the program writes nothing there, and what
    // Wine or wine-run says there tells why a run never started.
    command += " </dev/null >" + shell_quoted(folder + "/out") + " 2>" + shell_quoted(folder + "/errors");
    int status = std::system(command.c_str());
    Ended ended;
    ended.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ended.output = read_file(folder + "/out");
    ended.errors = read_file(folder + "/errors");
    std::filesystem::remove_all(folder);
    return ended;
}

std::string with_arguments(std::string command, const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments)
        command += " " + shell_quoted(argument);
    return command;
}

} // namespace

Ended run_without_input(const std::string& program, const std::vector<std::string>& arguments)
{
    // The time limit is part of the command line because std::system itself waits without one.
    return run_command_without_input(
        with_arguments("timeout 120 " + shell_quoted(wine_run_path()) + " " + shell_quoted(program), arguments));
}

Ended run_natively_without_input(const std::string& program, const std::vector<std::string>& arguments)
{
    return run_command_without_input(with_arguments(shell_quoted(program), arguments));
}

} // namespace scenario
