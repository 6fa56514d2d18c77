// The progress line of a build: what it says, how often it is redrawn, and
// that it shows on a terminal only, on standard error, and not with --quiet.
#include "tests/native/builder_support.h"
#include "tools/command_line.h"
#include "tools/progress_display.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Checks the progress line from its text up to the running program. The formatting is tested as a
// pure function of counts and seconds, and the redrawing with a clock the test moves by hand, so
// neither depends on real time. After that whole builds run, first in this process with the
// terminal given as a flag, then as a child on a pseudo-terminal where the program has to find out
// for itself.
TEST(BuilderProgress, TheLineTellsBytesRateAndTimeLeft)
{
    struct Case {
        const char* phase;
        uint64_t done, total;
        double seconds;
        const char* line;
    };
    // In the third row 20 MB in 10 s give 2.0 MB/s, and the 51.2 MB left need 25.6 s, shown as 26.
    // Seconds are rounded up: the fourth row has 70.2 s left and says 1 min 11 s. The unit of both
    // amounts comes from the total, so 500 of 1000 is "0.5 of 1.0 kB", while the rate picks its
    // own. A total of 0 has no percentage, and a finished phase has no time left.
    const Case cases[] = {
        {"compressing", 0, 71159563, 0.0, "compressing 0.0 of 71.2 MB (0%)"},
        {"compressing", 20000000, 71159563, 0.3, "compressing 20.0 of 71.2 MB (28%)"}, // too early for a rate
        {"compressing", 20000000, 71159563, 10.0, "compressing 20.0 of 71.2 MB (28%), 2.0 MB/s, 26 s left"},
        {"compressing", 1000000, 71159563, 1.0, "compressing 1.0 of 71.2 MB (1%), 1.0 MB/s, 1 min 11 s left"},
        {"compressing", 71159563, 71159563, 35.0, "compressing 71.2 of 71.2 MB (100%), 2.0 MB/s"},
        {"reading", 1500, 3000, 1.0, "reading 1.5 of 3.0 kB (50%), 1.5 kB/s, 1 s left"},
        {"reading", 10, 999, 0.1, "reading 10 of 999 bytes (1%)"},
        {"reading", 0, 0, 0.0, "reading 0 of 0 bytes"},
        {"reading", 500, 1000, 2.0, "reading 0.5 of 1.0 kB (50%), 250 bytes/s, 2 s left"},
        {"compressing", 1500000000, 3000000000, 100.0, "compressing 1.5 of 3.0 GB (50%), 15.0 MB/s, 1 min 40 s left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ProgressDisplay::line(c.phase, c.done, c.total, c.seconds), c.line);
    }
}

// Redrawn in place (carriage return, then the line, then erase to its end) at
// most ten times a second, always at the start and at the end of a phase, and
// erased when the build ends.
TEST(BuilderProgress, TheLineIsRedrawnInPlaceAtMostTenTimesASecond)
{
    double now = 100.0;
    std::ostringstream out;
    // The display reads the clock through a reference to the variable, so adding to it lets time
    // pass.
    ProgressDisplay display(out, [&now] { return now; });
    display.begin("compressing", 4000000);
    now += 0.05;
    display.parsed(1000000); // too soon after the first
    // Now 0.11 s have passed since the line was last drawn, more than the tenth of a second
    // between two redraws. The call at 0.05 s left no trace in the output.
    now += 0.06;
    display.parsed(2000000);
    now += 0.01;
    display.parsed(4000000); // the end is always shown
    display.end();
    EXPECT_EQ(out.str(), "\rcompressing 0.0 of 4.0 MB (0%)\x1b[K"
                         "\rcompressing 2.0 of 4.0 MB (50%)\x1b[K"
                         "\rcompressing 4.0 of 4.0 MB (100%)\x1b[K"
                         "\r\x1b[K");
    // Ending a display that never began must write nothing, not even the erasing sequence.
    std::ostringstream untouched;
    ProgressDisplay unused(untouched);
    unused.end();
    EXPECT_EQ(untouched.str(), "");
}

// A small product ready to build. Its scratch folder belongs to it, so the object must outlive
// every use of the paths it hands out.
struct Product {
    ScratchFolder scratch;
    Product()
    {
        write_text(scratch / "a.txt", std::string(100000, 'a'));
        write_bytes(scratch / "stub.exe", fake_stub());
        write_text(scratch / "manifest.toml", "[product]\nname = \"P\"\n[[file]]\nsource = \"a.txt\"\n");
    }
    // Gives the command line with the program name first, as main would receive it. An empty extra
    // adds nothing, since an empty argument would still count as one.
    std::vector<std::string> build_arguments(const std::string& extra) const
    {
        std::vector<std::string> arguments = {"quorvane", "build", scratch / "manifest.toml", "-o",
                                              scratch / "setup.exe", "--stub", scratch / "stub.exe"};
        if (!extra.empty())
            arguments.push_back(extra);
        return arguments;
    }
};

// Calls the program's entry function with string streams in place of the standard ones. The flag
// says whether to act as on a terminal, which the streams could not tell.
CommandResult run_in_process(const std::vector<std::string>& arguments, bool terminal)
{
    // The pointers refer into the caller's strings, which stay alive for the whole call.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    std::ostringstream out, err;
    CommandResult result;
    result.status = run_quorvane(static_cast<int>(argv.size()), argv.data(), out, err, terminal);
    result.out = out.str();
    result.err = err.str();
    return result;
}

TEST(BuilderProgress, ShownOnATerminalOnlyAndNotWithQuiet)
{
    Product product;
    CommandResult shown = run_in_process(product.build_arguments(""), true /*terminal*/);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.err.find("\rreading 100.0 of 100.0 kB (100%)"), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("\rcompressing 0.0 of"), std::string::npos) << shown.err;
    // The erasing sequence is four characters long: carriage return, escape, bracket and K.
    EXPECT_EQ(shown.err.substr(shown.err.size() - 4), "\r\x1b[K") << "the line is erased at the end";
    EXPECT_EQ(shown.out.find('\r'), std::string::npos) << "the report stays clean";
    EXPECT_NE(shown.out.find("wrote "), std::string::npos);

    // The same build without a terminal keeps standard error empty but still reports on standard
    // output.
    CommandResult piped = run_in_process(product.build_arguments(""), false /*terminal*/);
    ASSERT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    EXPECT_NE(piped.out.find("wrote "), std::string::npos);

    for (const char* quiet : {"-q", "--quiet"}) {
        CommandResult silent = run_in_process(product.build_arguments(quiet), true /*terminal*/);
        ASSERT_EQ(silent.status, 0);
        EXPECT_EQ(silent.err, "");
        EXPECT_EQ(silent.out, "");
        EXPECT_TRUE(file_exists(product.scratch / "setup.exe"));
    }
}

// The program itself on a pseudo-terminal: the line comes, because standard
// error is a terminal there.
TEST(BuilderProgress, TheProgramShowsTheLineOnARealTerminal)
{
    Product product;
    std::vector<std::string> arguments = product.build_arguments("");
    int terminal = -1;
    // The child gets the new terminal as its standard input, output and error; the parent keeps
    // the other end.
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execv(QV_BUILDER_PROGRAM, argv.data());
        // Reached only if the program could not be started. Leaving this way skips the exit
        // handlers and buffers copied from the test process, and 127 then fails the status check
        // in the parent.
        _exit(127);
    }
    std::string seen;
    char chunk[4096];
    // Reads until the child's side is closed, which Linux reports as an error and not as an end of
    // file, so both end the loop. Reading comes before waiting, as a child with much output would
    // otherwise block on a full terminal buffer.
    for (ssize_t got; (got = read(terminal, chunk, sizeof chunk)) > 0;)
        seen.append(chunk, static_cast<size_t>(got));
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
    // Both output streams arrive here mixed, so the progress line and the final report are
    // searched for in the same text.
    EXPECT_NE(seen.find("compressing "), std::string::npos) << seen;
    EXPECT_NE(seen.find("wrote "), std::string::npos) << seen;
}

} // namespace
