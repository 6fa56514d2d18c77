// quorvane.exe, the builder's Windows build, run under Wine beside the native
// builder (both find the same stubs beside themselves): one manifest and one
// folder of files give the same installer bytes, continuation files included,
// and the Windows builder reads, verifies and extracts names in any language.
#include "installed_files.h"
#include "tests/common/file_time.h"
#include "tests/common/scoped_environment.h"
#include "wine_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using scenario::Ended;
using scenario::read_file;
using scenario::run_without_input;
using scenario::shell_quoted;

const std::string NATIVE_BUILDER = QV_QUORVANE;
const std::string WINDOWS_BUILDER = QV_WINDOWS_QUORVANE;

Ended run_native(const std::vector<std::string>& arguments)
{
    return scenario::run_natively_without_input(NATIVE_BUILDER, arguments);
}

Ended run_windows(const std::vector<std::string>& arguments)
{
    return run_without_input(WINDOWS_BUILDER, arguments);
}

// The path Wine gives a Linux path: drive Z: is the root, '\' between folders.
std::string wine_path(const std::string& linux_path)
{
    std::string path = "Z:" + linux_path;
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

void write_file(const fs::path& path, const std::string& content, time_t modified)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    set_modified_time(path, modified);
}

// The settings a product is built with; each must give the same bytes.
struct BuildCase {
    const char* name;
    int level;
    const char* source_date_epoch; // null: unset, dates in the time zone below
    const char* time_zone;
};

// The case's name in the test's name.
void PrintTo(const BuildCase& build, std::ostream* out)
{
    *out << build.name;
}

// A product with several entries: a folder tree with names in several
// scripts, a file named twice, a licence file, a medium size that makes a
// continuation file, and file dates on both sides of the SOURCE_DATE_EPOCH used.
class ProductFolder : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/qv-windows-builder-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = new std::string(pattern);
        // The manifest's own path holds a space and names in two scripts.
        const fs::path product = fs::path(*folder_) / "продукт é";
        const time_t old_date = 1577880000;   // 2020-01-01 12:00 UTC
        const time_t later_date = 1924992000; // 2031-01-01 UTC, after the epoch below
        write_file(product / "dist/readme.txt", "Read me.\r\n", old_date);
        write_file(product / "dist/café/Жук/ф.txt", "Жук\n", later_date);
        write_file(product / "dist/日本/読む.txt", "日本語\n", old_date + 3600);
        std::mt19937 random(7);
        std::string library;
        for (int i = 0; i < 200000; ++i)
            library.push_back(static_cast<char>(random() % 2 == 0 ? random() : 'Q' + i % 5));
        write_file(product / "dist/bin/tool.dll", library, old_date + 7200);
        write_file(product / "licence.txt", "Licence: you may use Prodé as you wish.\n", old_date);
        std::ofstream(product / "manifest.toml") << "[product]\n"
                                                    "name = \"Prodé Ж\"\n"
                                                    "publisher = \"Quorvane Tests\"\n"
                                                    "[texts]\n"
                                                    "license_file = \"licence.txt\"\n"
                                                    "[data]\n"
                                                    "medium_size = 150000\n"
                                                    "[[file]]\n"
                                                    "source = \"dist/**\"\n"
                                                    "destination = \"Приложение\"\n"
                                                    "[[file]]\n"
                                                    "source = \"dist/readme.txt\"\n"
                                                    "destination = \"ReadMe.txt\"\n";
    }

    static void TearDownTestSuite()
    {
        fs::remove_all(*folder_);
        delete folder_;
        folder_ = nullptr;
    }

    static std::string product(const std::string& name) { return *folder_ + "/продукт é/" + name; }
    static std::string out(const std::string& name) { return *folder_ + "/" + name; }

    static std::string* folder_;
};

std::string* ProductFolder::folder_ = nullptr;

class WindowsBuilder : public ProductFolder, public testing::WithParamInterface<BuildCase> {};
class WindowsBuilderReads : public ProductFolder {};

// The list line of an entry without shortcuts.
std::string list_line(const std::string& date, const std::string& name)
{
    return date + " -" + std::string(19, ' ') + name + "\n";
}

TEST_P(WindowsBuilder, GivesTheSameBytesAsTheLinuxBuilder)
{
    const BuildCase& build = GetParam();
    ScopedEnvironment epoch("SOURCE_DATE_EPOCH", build.source_date_epoch);
    ScopedEnvironment zone("TZ", build.time_zone);
    const std::string level = std::to_string(build.level);
    const std::string linux_folder = out(std::string("linux-") + build.name);
    const std::string windows_folder = out(std::string("выход-windows-") + build.name);

    Ended native = run_native({"build", product("manifest.toml"), "-o", linux_folder + "/setup.exe", "--arch",
                               "x86_64", "--level", level});
    ASSERT_EQ(native.exit_code, 0) << native.output << native.errors;
    // The Windows builder is given Windows paths, with '\' between the folders.
    Ended windows = run_windows({"build", wine_path(product("manifest.toml")), "-o",
                                 wine_path(windows_folder + "/setup.exe"), "--arch", "x86_64", "--level", level});
    ASSERT_EQ(windows.exit_code, 0) << windows.output << windows.errors;
    EXPECT_NE(windows.output.find("Disk2.QVN"), std::string::npos) << windows.output;

    for (const char* name : {"setup.exe", "Disk2.QVN"}) {
        std::string linux_bytes = read_file(linux_folder + "/" + name);
        std::string windows_bytes = read_file(windows_folder + "/" + name);
        ASSERT_GT(linux_bytes.size(), 0u) << name;
        EXPECT_TRUE(linux_bytes == windows_bytes) << name << " differs: " << linux_bytes.size() << " bytes against "
                                                  << windows_bytes.size();
    }
    EXPECT_FALSE(fs::exists(windows_folder + "/Disk3.QVN"));

    // The dates stored are the ones intended, not only the same on both sides.
    Ended listed = run_native({"list", linux_folder + "/setup.exe"});
    ASSERT_EQ(listed.exit_code, 0) << listed.errors;
    if (build.source_date_epoch) {
        EXPECT_NE(listed.output.find(list_line("2020-01-01 12:00:00", "ReadMe.txt")), std::string::npos)
            << listed.output;
        // Later than SOURCE_DATE_EPOCH (2023-11-14 22:13:20): clamped to it.
        EXPECT_NE(listed.output.find(list_line("2023-11-14 22:13:20", "Приложение\\café\\Жук\\ф.txt")),
                  std::string::npos)
            << listed.output;
    } else {
        // The builder's time zone, five and a half hours ahead of UTC.
        EXPECT_NE(listed.output.find(list_line("2020-01-01 17:30:00", "ReadMe.txt")), std::string::npos)
            << listed.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, WindowsBuilder,
                         testing::Values(BuildCase{"Level1Reproducible", 1, "1700000000", "QVT-5:30"},
                                         BuildCase{"Level6Reproducible", 6, "1700000000", "QVT-5:30"},
                                         BuildCase{"Level4LocalDates", 4, nullptr, "QVT-5:30"}),
                         [](const testing::TestParamInfo<BuildCase>& info) { return info.param.name; });

// list, verify and extract of quorvane.exe on an installer that quorvane.exe built.
TEST_F(WindowsBuilderReads, ListsVerifiesAndExtractsNamesInAnyLanguage)
{
    ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "1700000000");
    const std::string installer = out("read/setup.exe");
    Ended built = run_windows({"build", product("manifest.toml"), "-o", installer, "--arch", "x86_64", "-q"});
    ASSERT_EQ(built.exit_code, 0) << built.output << built.errors;
    EXPECT_EQ(built.output, ""); // -q: no report

    // The same table as the native builder shows, byte for byte.
    Ended windows_list = run_windows({"list", installer});
    Ended native_list = run_native({"list", installer});
    ASSERT_EQ(windows_list.exit_code, 0) << windows_list.errors;
    EXPECT_EQ(windows_list.output, native_list.output);
    EXPECT_NE(windows_list.output.find("Приложение\\日本\\読む.txt"), std::string::npos) << windows_list.output;
    EXPECT_NE(windows_list.output.find("\"Prodé Ж\""), std::string::npos) << windows_list.output;

    Ended verified = run_windows({"verify", wine_path(installer)});
    EXPECT_EQ(verified.exit_code, 0) << verified.errors;
    EXPECT_NE(verified.output.find("OK: header, stub, 5 entries"), std::string::npos) << verified.output;

    // The continuation file is needed: without it the Windows builder says which one is cut short.
    fs::rename(out("read/Disk2.QVN"), out("read/Disk2.away"));
    Ended missing = run_windows({"verify", installer});
    fs::rename(out("read/Disk2.away"), out("read/Disk2.QVN"));
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.errors.find("Disk2.QVN"), std::string::npos) << missing.errors;
    EXPECT_NE(missing.errors.find("verification FAILED"), std::string::npos) << missing.errors;

    const std::string extracted = out("extracted");
    Ended extract = run_windows({"extract", installer, "-d", wine_path(extracted)});
    ASSERT_EQ(extract.exit_code, 0) << extract.errors;
    const std::pair<const char*, const char*> written[] = {
        {"Приложение/café/Жук/ф.txt", "dist/café/Жук/ф.txt"},
        {"Приложение/日本/読む.txt", "dist/日本/読む.txt"},
        {"Приложение/bin/tool.dll", "dist/bin/tool.dll"},
        {"Приложение/readme.txt", "dist/readme.txt"},
        {"ReadMe.txt", "dist/readme.txt"},
    };
    for (const auto& [name, source] : written)
        EXPECT_EQ(read_file(extracted + "/" + name), read_file(product(source))) << name;
    // The stored date, universal time with SOURCE_DATE_EPOCH, comes back as the file's date.
    struct stat info {};
    ASSERT_EQ(stat((extracted + "/ReadMe.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 1577880000);
}

// cmake --install of the Windows build: quorvane.exe in bin/ finds the stub of
// lib/quorvane/stubs/ from its own file, and names both places for a stub that
// is not there.
TEST_F(WindowsBuilderReads, AnInstalledBuilderFindsItsStubFromItsOwnFolder)
{
    ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "1700000000");
    const std::string prefix = out("installed prefix");
    std::string install = shell_quoted(QV_CMAKE_COMMAND) + " --install " + shell_quoted(QV_WIN64_BUILD) +
                          " --prefix " + shell_quoted(prefix) + " >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    for (const char* file : {"bin/quorvane.exe", "lib/quorvane/stubs/setup-x86_64.exe",
                             "lib/cmake/Quorvane/QuorvaneConfig.cmake"})
        EXPECT_TRUE(fs::exists(prefix + "/" + file)) << file;

    const std::string installed = prefix + "/bin/quorvane.exe";
    Ended built = run_without_input(
        installed, {"build", product("manifest.toml"), "-o", out("installed/setup.exe"), "--arch", "x86_64", "-q"});
    ASSERT_EQ(built.exit_code, 0) << built.output << built.errors;
    Ended native = run_native({"build", product("manifest.toml"), "-o", out("native/setup.exe"), "--arch", "x86_64",
                               "-q"});
    ASSERT_EQ(native.exit_code, 0) << native.errors;
    EXPECT_TRUE(read_file(out("installed/setup.exe")) == read_file(out("native/setup.exe")));

    Ended no_stub = run_without_input(installed, {"build", product("manifest.toml"), "-o", out("i686/setup.exe")});
    EXPECT_EQ(no_stub.exit_code, 1);
    const std::string bin = wine_path(prefix) + "\\bin";
    EXPECT_NE(no_stub.errors.find("no stub for i686 at " + bin + "\\stubs\\setup-i686.exe nor at " +
                                  wine_path(prefix) + "\\lib\\quorvane\\stubs\\setup-i686.exe"),
              std::string::npos)
        << no_stub.errors;
    EXPECT_FALSE(fs::exists(out("i686/setup.exe")));
}

TEST_F(WindowsBuilderReads, AFailedBuildNamesTheProblemAndWritesNothing)
{
    const std::string manifest = out("broken/manifest.toml");
    fs::create_directories(out("broken"));
    std::ofstream(manifest) << "[product]\nname = \"Broken\"\n[[file]]\nsource = \"nowhere/*.dll\"\n";
    Ended built = run_windows({"build", manifest, "-o", out("broken/setup.exe"), "--arch", "x86_64"});
    EXPECT_EQ(built.exit_code, 1);
    EXPECT_NE(built.errors.find("manifest.toml:3: file[1].source: \"nowhere/*.dll\" matches no file"),
              std::string::npos)
        << built.errors;
    EXPECT_FALSE(fs::exists(out("broken/setup.exe")));
    EXPECT_FALSE(fs::exists(out("broken/setup.exe.part")));
}

} // namespace
