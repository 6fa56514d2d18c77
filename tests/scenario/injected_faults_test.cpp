// Every file, directory, registry and process call of an installation and of a
// removal of the sample product made to fail in turn: once (a transient fault)
// and from then on (a persistent one). The setup program is a test build of it
// that takes the fault from the environment (tests/windows/fault_plan.cpp).
//
// After each fault: the run says so (an exit code other than 0 and no success
// message) unless what it did is exactly what a run without the fault does;
// what the product's maker had on the machine before is still there; and once
// the fault is gone, the installation again and the removal (or the removal
// again) end the job and leave the prefix as it was before the first
// installation.
#include "installed_files.h"
#include "sample_product.h"
#include "tests/common/console_text.h"
#include "wine_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace scenario;

namespace {

constexpr char INSTALLED[] = "Installation has been completed successfully.";

// A run of the test build with the N-th call failing (0: none), once or from
// then on. The calls it made are logged, one line each.
struct FaultedRun {
    Ended ended;
    std::vector<std::string> calls;
};

FaultedRun run_with_fault(const std::string& program, const std::vector<std::string>& arguments, long at,
                          bool persistent)
{
    const std::string log = std::filesystem::temp_directory_path() / ("qv-fault-calls-" + std::to_string(getpid()));
    std::filesystem::remove(log);
    setenv("QV_FAULT_AT", std::to_string(at).c_str(), 1);
    setenv("QV_FAULT_PERSISTENT", persistent ? "1" : "0", 1);
    setenv("QV_FAULT_LOG", ("Z:" + log).c_str(), 1); // drive Z: is the Linux root
    FaultedRun run;
    run.ended = run_without_input(program, arguments);
    unsetenv("QV_FAULT_AT");
    unsetenv("QV_FAULT_PERSISTENT");
    unsetenv("QV_FAULT_LOG");
    std::istringstream lines(read_file(log));
    for (std::string line; std::getline(lines, line);)
        run.calls.push_back(line);
    std::filesystem::remove(log);
    return run;
}

// With QV_FAULT_DEBUG=1 in the environment, what each run said and the calls
// it made are printed, to look at one finding.
void show_if_debugging(const std::string& what, const Ended& ended, const std::vector<std::string>& calls = {})
{
    if (!std::getenv("QV_FAULT_DEBUG"))
        return;
    std::cerr << "--- " << what << ": exit code " << ended.exit_code << "\n" << ended.output << "\n";
    for (const std::string& call : calls)
        std::cerr << call << "\n";
}

// The keys an installation writes to; every registry call it makes opens one
// of these or a key below them (the call log shows it).
std::vector<std::string> written_keys(const SampleProduct& product)
{
    return {"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
            "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
            "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
            "HKLM\\Software\\" + product.maker,
            "HKCU\\Software\\" + product.maker};
}

// Everything in the prefix that names the product, its maker or its font: the
// files and folders of drive C: and the keys and values of the keys written to.
std::vector<std::string> traces_of(const SampleProduct& product)
{
    const std::vector<std::string> words{product.name, product.maker, product.font_file};
    std::vector<std::string> traces = drive_c_paths_naming(words);
    std::vector<std::string> arguments = written_keys(product);
    arguments.push_back("--");
    arguments.insert(arguments.end(), words.begin(), words.end());
    Ended listed = run_without_input(QV_REGISTRY_TRACES_PROBE, arguments);
    EXPECT_EQ(listed.exit_code, 0) << listed.output;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The time of the installation is the one value that differs between runs.
        const size_t date = line.find(": InstallDate=");
        if (date != std::string::npos)
            line.erase(date + 14);
        traces.push_back(line);
    }
    std::sort(traces.begin(), traces.end());
    return traces;
}

// The traces only one side has, one per line; empty when the two are equal.
std::string difference(const std::vector<std::string>& found, const std::vector<std::string>& expected)
{
    std::string text;
    for (const std::string& trace : found)
        if (!std::binary_search(expected.begin(), expected.end(), trace))
            text += "  left over: " + trace + "\n";
    for (const std::string& trace : expected)
        if (!std::binary_search(found.begin(), found.end(), trace))
            text += "  missing: " + trace + "\n";
    return text;
}

// A persistent fault after a shared file's or font's count has been raised and
// before the list that names it is written leaves that count one too high:
// nothing written later can tell that this product raised it. That is the side
// the program errs on by design: a count too high keeps a file nobody needs,
// one too low deletes a file another product still needs. The counts one too
// high (value and the count it should have) when they are all that differs;
// nothing otherwise.
constexpr char SHARED_COUNTS[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs: ";

std::vector<std::pair<std::string, long>> counts_one_too_high(const std::vector<std::string>& found,
                                                               const std::vector<std::string>& expected)
{
    // "SharedDLLs: path=#count" split into the path and the count.
    const auto split = [](const std::string& trace, std::string& path, long& count) {
        const size_t mark = trace.rfind("=#");
        if (trace.rfind(SHARED_COUNTS, 0) != 0 || mark == std::string::npos)
            return false;
        path = trace.substr(std::strlen(SHARED_COUNTS), mark - std::strlen(SHARED_COUNTS));
        count = std::strtol(trace.c_str() + mark + 2, nullptr, 10);
        return true;
    };
    std::vector<std::pair<std::string, long>> high;
    std::vector<std::string> only_found, only_expected;
    std::set_difference(found.begin(), found.end(), expected.begin(), expected.end(), std::back_inserter(only_found));
    std::set_difference(expected.begin(), expected.end(), found.begin(), found.end(),
                        std::back_inserter(only_expected));
    if (only_found.empty() || only_found.size() != only_expected.size())
        return {};
    for (size_t i = 0; i < only_found.size(); ++i) {
        std::string path, expected_path;
        long count = 0, expected_count = 0;
        if (!split(only_found[i], path, count) || !split(only_expected[i], expected_path, expected_count) ||
            path != expected_path || count != expected_count + 1)
            return {};
        high.emplace_back(path, expected_count);
    }
    return high;
}

// The calls (counted from 1) after which a persistent fault may leave counts
// one too high: from the call after the first count raised up to the writing
// of the font list that the counting ends with.
struct CallRange {
    long first = 0;
    long last = -1;
    bool holds(long at) const { return at >= first && at <= last; }
};

CallRange counting_window(const std::vector<std::string>& calls)
{
    CallRange window;
    for (size_t i = 0; i < calls.size(); ++i) {
        const bool count = calls[i].find(" registry set value ") != std::string::npos &&
                           (calls[i].find(".dll") != std::string::npos || calls[i].find(".ttf") != std::string::npos);
        if (count && window.first == 0)
            window.first = static_cast<long>(i) + 2;
        if (window.first != 0 && calls[i].find(" registry set value ProductFonts") != std::string::npos) {
            window.last = static_cast<long>(i) + 1;
            break;
        }
    }
    return window;
}

// What the maker had on the machine before: values of another product of its
// own beside this product's keys, which no run of this product may take. (No
// folder of the maker stands before: the walk makes and removes them.)
void place_the_makers_own(const SampleProduct& product)
{
    for (const char* root : {"HKLM", "HKCU"})
        ASSERT_EQ(reg_command(std::string("add \"") + root + "\\Software\\" + product.maker +
                              "\" /v \"Other product of " + product.maker + "\" /d kept /f"),
                  0);
}

// The removal through the installed Uninstall.EXE, and the wait for the
// self-removal that it starts.
Ended remove_product(const SampleProduct& product, const std::string& program)
{
    Ended ended = run_without_input(program, {"/a", "/e", "/u:" + product.name});
    EXPECT_TRUE(wait_until_gone(linux_path("C:\\delunins.bat")));
    return ended;
}

std::string uninstaller_of(const SampleProduct& product)
{
    return linux_path(product.install_dir() + "\\Uninstall.EXE");
}

// A faulted run may end well only by doing all that a run without the fault
// does; otherwise it says that it did not.
void expect_reported(const Ended& ended, const std::string& success, const SampleProduct& product,
                     const std::vector<std::string>& traces_of_success)
{
    if (ended.exit_code == 0) {
        EXPECT_NE(ended.output.find(success), std::string::npos) << ended.output;
        EXPECT_EQ(difference(traces_of(product), traces_of_success), "") << "a success that did not do everything";
        return;
    }
    EXPECT_TRUE(ended.exit_code == 2 || ended.exit_code == 4)
        << ended.exit_code << "\n" << ended.output << "\nstandard error:\n" << ended.errors;
    // What fails after the report (the log, the exit batch, the self-removal) is
    // told after the success; every other failure has no success to tell.
    const bool told_after = ended.output.find("Unable to remove the uninstallation program:") != std::string::npos ||
                            ended.output.find("Unable to append to the installation log file") != std::string::npos ||
                            ended.output.find("Failed to run the exit batch.") != std::string::npos;
    if (!told_after) {
        EXPECT_EQ(ended.output.find(success), std::string::npos) << ended.output;
    }
    EXPECT_FALSE(ended.output.empty());
}

struct Walk {
    SampleProduct product;
    std::string setup;
    std::vector<std::string> before;     // the prefix before the first installation
    std::vector<std::string> installed;  // and after one without a fault
    std::vector<std::string> install_calls;
    std::vector<std::string> removal_calls;
    CallRange counting;                  // see counting_window

    explicit Walk(const std::string& tag) : product(tag)
    {
        product.remove_everything(); // what a walk that was stopped may have left
        SampleOptions options;
        options.stub = QV_SETUP_WITH_FAULTS;
        setup = product.build(options);
    }

    // Counts the calls of a whole round trip without a fault.
    void count_calls()
    {
        place_the_makers_own(product);
        before = traces_of(product);
        FaultedRun installation = run_with_fault(setup, {"/a", "/e"}, 0, false);
        ASSERT_EQ(installation.ended.exit_code, 0) << installation.ended.output;
        installed = traces_of(product);
        install_calls = installation.calls;
        counting = counting_window(install_calls);
        FaultedRun removal = run_with_fault(uninstaller_of(product), {"/a", "/e", "/u:" + product.name}, 0, false);
        ASSERT_EQ(removal.ended.exit_code, 0) << removal.ended.output;
        ASSERT_TRUE(wait_until_gone(linux_path(product.install_dir())));
        ASSERT_TRUE(wait_until_gone(linux_path("C:\\delunins.bat")));
        removal_calls = removal.calls;
        ASSERT_EQ(difference(traces_of(product), before), "");
        ASSERT_GT(install_calls.size(), 50u);
        ASSERT_GT(removal_calls.size(), 30u);
        ASSERT_LE(counting.first, counting.last) << "no counting found in the installation's calls";
    }
};

// The shards of the walk, so that no test runs for long: calls first..last
// (counted from 1; the last shard takes the rest).
struct Shard {
    long first;
    long last;
};

const Shard SHARDS[] = {{1, 15}, {16, 30}, {31, 45}, {46, 60}, {61, 75}, {76, 90}, {91, 106}, {107, 100000}};

// QV_FAULT_CALLS=N or N-M in the environment narrows a shard to those calls,
// to look at one finding without walking the rest.
bool call_chosen(long at)
{
    const char* calls = std::getenv("QV_FAULT_CALLS");
    if (!calls || !*calls)
        return true;
    char* end = nullptr;
    const long first = std::strtol(calls, &end, 10);
    const long last = *end == '-' ? std::strtol(end + 1, nullptr, 10) : first;
    return at >= first && at <= last;
}

// The failures the running test has reported so far.
int failure_count()
{
    const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
    int failures = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        failures += result->GetTestPartResult(i).failed() ? 1 : 0;
    return failures;
}

class InjectedFault : public testing::TestWithParam<Shard> {};

std::string shard_name(const testing::TestParamInfo<Shard>& info)
{
    return "Calls" + std::to_string(info.param.first) + "To" +
           (info.param.last == 100000 ? std::string("End") : std::to_string(info.param.last));
}

} // namespace

// For each N of the shard, once and from then on: the N-th call of an
// installation fails, the installation is run again, then the N-th call of the
// removal fails and the removal is run again. (A call beyond the last of a run
// leaves that run without a fault.)
TEST_P(InjectedFault, IsReportedLosesNothingAndASecondRunEndsTheJob)
{
    Walk walk("fault-walk-" + std::to_string(GetParam().first));
    walk.count_calls();
    if (HasFatalFailure())
        return;
    SampleProduct& product = walk.product;
    const std::string removed = as_console_text(product.name + " has successfully been uninstalled.");
    const long last = std::min<long>(GetParam().last,
                                     static_cast<long>(std::max(walk.install_calls.size(), walk.removal_calls.size())));
    for (long at = GetParam().first; at <= last; ++at) {
        if (!call_chosen(at))
            continue;
        for (bool persistent : {false, true}) {
            // One cycle; a failure ends it, and the walk goes on from a clean prefix.
            const int failures_before = failure_count();
            [&] {
                const std::string how = persistent ? " and every one after it" : "";
                if (at <= static_cast<long>(walk.install_calls.size())) {
                    SCOPED_TRACE("installation call " + walk.install_calls[at - 1] + how);
                    FaultedRun faulted = run_with_fault(walk.setup, {"/a", "/e"}, at, persistent);
                    show_if_debugging("installation with fault " + std::to_string(at) + how, faulted.ended,
                                      faulted.calls);
                    expect_reported(faulted.ended, INSTALLED, product, walk.installed);
                }
                {
                    SCOPED_TRACE("the installation again, after installation call " + std::to_string(at) + how);
                    Ended again = run_without_input(walk.setup, {"/a", "/e"});
                    show_if_debugging("installation again", again);
                    ASSERT_EQ(again.exit_code, 0) << again.output << "\nstandard error:\n" << again.errors
                                                  << "\nInstall.LOG:\n"
                                                  << read_file(linux_path(product.install_dir() + "\\Install.LOG"));
                    ASSERT_NE(again.output.find(INSTALLED), std::string::npos) << again.output;
                    const std::vector<std::string> traces = traces_of(product);
                    const auto high = persistent && walk.counting.holds(at)
                                          ? counts_one_too_high(traces, walk.installed)
                                          : std::vector<std::pair<std::string, long>>();
                    if (high.empty()) {
                        ASSERT_EQ(difference(traces, walk.installed), "");
                    }
                    // Set back by hand, so that the rest of the cycle is walked.
                    for (const auto& [path, count] : high)
                        ASSERT_EQ(reg_command(std::string("add \"") + std::string(SHARED_COUNTS, std::strlen(SHARED_COUNTS) - 2) +
                                              "\" /v \"" + path + "\" /t REG_DWORD /d " + std::to_string(count) + " /f"),
                                  0);
                }
                bool self_removal_failed = false;
                if (at <= static_cast<long>(walk.removal_calls.size())) {
                    SCOPED_TRACE("removal call " + walk.removal_calls[at - 1] + how);
                    FaultedRun faulted =
                        run_with_fault(uninstaller_of(product), {"/a", "/e", "/u:" + product.name}, at, persistent);
                    // A self-removal that could not start names its batch when that is left.
                    if (faulted.ended.output.find("and the file c:\\delunins.bat.") != std::string::npos)
                        std::filesystem::remove(linux_path("C:\\delunins.bat"));
                    ASSERT_TRUE(wait_until_gone(linux_path("C:\\delunins.bat")));
                    if (faulted.ended.exit_code == 0)
                        wait_until_gone(linux_path(product.install_dir()));
                    expect_reported(faulted.ended, removed, product, walk.before);
                    show_if_debugging("removal with fault " + std::to_string(at) + how, faulted.ended, faulted.calls);
                    self_removal_failed =
                        faulted.ended.output.find("Unable to remove the uninstallation program:") != std::string::npos;
                }
                SCOPED_TRACE("the removal again, after removal call " + std::to_string(at) + how);
                if (path_exists(uninstaller_of(product)) && self_removal_failed) {
                    // The product is gone and unregistered; the program said which
                    // file and folder to delete by hand, and that is done here.
                    remove_tree(linux_path(product.install_dir()));
                } else if (path_exists(uninstaller_of(product))) {
                    Ended again = remove_product(product, uninstaller_of(product));
                    show_if_debugging("removal again", again);
                    ASSERT_EQ(again.exit_code, 0) << again.output << "\nstandard error:\n" << again.errors;
                    ASSERT_NE(again.output.find(removed), std::string::npos) << again.output;
                }
                ASSERT_TRUE(wait_until_gone(linux_path(product.install_dir())));
                ASSERT_EQ(difference(traces_of(product), walk.before), "");
            }();
            if (failure_count() != failures_before) {
                walk.product.remove_everything();
                place_the_makers_own(walk.product);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Walk, InjectedFault, testing::ValuesIn(SHARDS), shard_name);

// A font that cannot be stored because the Fonts folder cannot be read still
// has its date in the dates read ahead with the archive: the shared file after
// it is weighed against its own date, not the font's. Here a copy on the disk
// that is newer than the shared file (2022 against 2020) but older than the
// font (2024) must stay.
TEST(InjectedFaultAt, TheFontsFolderUnreadTheNextSharedFileIsWeighedByItsOwnDate)
{
    SampleProduct product("fault-font-date");
    product.remove_everything();
    SampleOptions options;
    options.stub = QV_SETUP_WITH_FAULTS;
    options.shared = false; // the shared file comes after the font instead
    options.extra_files = "[[file]]\nsource = \"scenario.dll\"\ndestination = \"scenario.dll\"\ntype = \"shared\"\n"
                          "date = \"2020-01-01 12:00:00\"\n";
    const std::string setup = product.build(options);
    const std::string shared = linux_path(product.shared_file());
    const auto place_newer_copy = [&] {
        std::filesystem::create_directories(linux_path(product.shared_dir()));
        write_file(shared, "a newer copy");
        set_stamp(shared, 2022, 1, 1);
    };

    // Where the program reads the Fonts folder for the font: the read of the
    // shell folders just before the font's file is opened.
    place_newer_copy();
    FaultedRun clean = run_with_fault(setup, {"/a", "/e"}, 0, false);
    ASSERT_EQ(clean.ended.exit_code, 0) << clean.ended.output;
    long fonts_read = 0;
    for (size_t i = 0; i + 1 < clean.calls.size() && fonts_read == 0; ++i) {
        if (clean.calls[i].find("Shell Folders") != std::string::npos &&
            clean.calls[i + 1].find(product.font_file) != std::string::npos)
            fonts_read = std::strtol(clean.calls[i].c_str(), nullptr, 10);
    }
    ASSERT_GT(fonts_read, 0);
    EXPECT_TRUE(read_file(shared) == "a newer copy") << "the newer copy was replaced";
    product.remove_everything();

    place_newer_copy();
    FaultedRun faulted = run_with_fault(setup, {"/a", "/e"}, fonts_read, false);
    show_if_debugging("the Fonts folder unread", faulted.ended, faulted.calls);
    EXPECT_EQ(faulted.ended.exit_code, 2) << faulted.ended.output;
    EXPECT_NE(faulted.ended.output.find("Failed to store: " + product.font_file), std::string::npos)
        << faulted.ended.output;
    EXPECT_TRUE(read_file(shared) == "a newer copy") << "the newer copy was replaced";
    product.remove_everything();
}
