/*
 * Runs a program with its output caught in a string, and lets a test start itself again as a
 * child. The parent puts a mode string into an environment variable, starts its own executable
 * filtered to the current test, and cuts that test's text out of the gtest output. In the child
 * the same test finds the mode set and takes its other branch. The variable belongs to the whole
 * process, so it is set only while the child runs.
 */
#include "captured_run.h"

#include <gtest/gtest.h>

#include <algorithm>

CapturedRun run_captured(std::string command_line, const std::string& program,
                         const std::string& directory)
{
    CapturedRun run;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    EXPECT_TRUE(CreatePipe(&read_end, &write_end, &inheritable, 0));
    // The child inherits every inheritable handle, so the parent's read end is taken out.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, nul);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessA(program.empty() ? nullptr : program.c_str(), &command_line[0], nullptr,
                                  nullptr, TRUE, DETACHED_PROCESS, nullptr,
                                  directory.empty() ? nullptr : directory.c_str(), &startup, &process);
    // While the parent holds a write handle, ReadFile below would never see the end of the pipe.
    CloseHandle(write_end);
    CloseHandle(nul);
    EXPECT_TRUE(started) << command_line;
    if (started) {
        char block[4096];
        DWORD got = 0;
        // Reads before waiting: a child that fills the pipe blocks until someone reads, and would
        // never exit.
        while (ReadFile(read_end, block, sizeof block, &got, nullptr) && got > 0)
            run.output.append(block, got);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 60000));
        GetExitCodeProcess(process.hProcess, &run.exit_code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(read_end);
    return run;
}

std::string test_program_directory()
{
    char program[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    EXPECT_TRUE(length > 0 && length < MAX_PATH);
    std::string directory(program, length);
    return directory.substr(0, directory.find_last_of('\\') + 1);
}

namespace {

constexpr const char* CHILD_MODE_VARIABLE = "QV_TEST_CHILD_MODE";

} // namespace

std::string child_mode()
{
    char mode[MAX_PATH * 2];
    DWORD length = GetEnvironmentVariableA(CHILD_MODE_VARIABLE, mode, sizeof mode);
    // An unset or empty variable gives length 0, and one too long gives the size needed; both
    // return an empty string, which means "not a child".
    return length > 0 && length < sizeof mode ? std::string(mode, length) : std::string();
}

std::string this_test_command()
{
    char program[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    EXPECT_TRUE(length > 0 && length < MAX_PATH);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return "\"" + std::string(program, length) + "\" --gtest_filter=" + test->test_suite_name() + "." +
           test->name();
}

ChildMode::ChildMode(const std::string& mode)
{
    SetEnvironmentVariableA(CHILD_MODE_VARIABLE, mode.c_str());
}

ChildMode::~ChildMode()
{
    // A null value deletes the variable, so later runs in this process do not take themselves for
    // children.
    SetEnvironmentVariableA(CHILD_MODE_VARIABLE, nullptr);
}

CapturedRun run_this_test_as_child(const std::string& mode)
{
    ChildMode child(mode);
    return run_captured(this_test_command());
}

std::string child_test_output(const CapturedRun& run)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string start = std::string("[ RUN      ] ") + test->test_suite_name() + "." + test->name() + "\r\n";
    size_t begin = run.output.find(start);
    if (begin == std::string::npos)
        return "(not started)";
    begin += start.size();
    // npos is the largest size_t, so min picks whichever marker exists. With neither, as after a
    // crash, everything after the start line is returned.
    size_t end = std::min(run.output.find("[       OK ]", begin), run.output.find("[  FAILED  ]", begin));
    return run.output.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}
