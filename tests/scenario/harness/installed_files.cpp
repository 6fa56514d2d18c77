#include "installed_files.h"

#include "tests/common/file_time.h"
#include "wine_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace scenario {

namespace {

std::string prefix_folder()
{
    // The prefix lies beside the runner script: a runner at /b/run gives /b/wine/prefix.
    std::string runner = wine_run_path();
    return runner.substr(0, runner.rfind('/')) + "/wine/prefix";
}


// Runs a command line of the wine-run script; its exit code.
int run_wine(const std::string& arguments)
{
    std::string command = shell_quoted(wine_run_path()) + " " + arguments + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    // A shell that did not exit normally gives -1, which no real exit code can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// reg.exe writes UTF-16 LE with a byte order mark; the tests use ASCII names.
// UTF-16 (little-endian, after its byte-order mark) as UTF-8.
std::string from_utf16(const std::string& bytes)
{
    std::string text;
    auto unit = [&bytes](size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
    };
    // Starts at 2 to skip the byte order mark; an odd byte at the end is left out.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        uint32_t code = unit(i);
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600. The extra step in i keeps the second half from being decoded again.
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        }
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | code >> 6);
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            text += static_cast<char>(0xE0 | code >> 12);
            text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | code >> 18);
            text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

// Creates an empty file and returns its name; the caller has to remove it. The stem must be short
// enough for the pattern to fit in 64 bytes, as mkstemp needs the six X at the end.
std::string scratch_name(const char* stem)
{
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, "/tmp/%s-XXXXXX", stem);
    int fd = mkstemp(pattern);
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        close(fd);
    return pattern;
}

// Collects paths relative to root, depth first. Folders themselves are not recorded, so an empty
// one leaves no trace, and a folder that cannot be opened adds nothing.
void walk(const std::string& root, const std::string& relative, std::vector<std::string>& found)
{
    DIR* dir = opendir((root + "/" + relative).c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string inner = relative.empty() ? name : relative + "/" + name;
        struct stat info;
        // stat follows links, so a link to a folder is descended into, while a dangling link is
        // listed like a file.
        if (stat((root + "/" + inner).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            walk(root, inner, found);
        else
            found.push_back(inner);
    }
    closedir(dir);
}

} // namespace

const char* setup_arch()
{
    return QV_SETUP_ARCH;
}

bool setup_is_32_bit()
{
    return std::string(QV_SETUP_ARCH) == "i686";
}

std::string program_files()
{
    return setup_is_32_bit() ? "C:\\Program Files (x86)" : "C:\\Program Files";
}

std::string common_files()
{
    return program_files() + "\\Common Files";
}

// Inside single quotes the shell takes everything literally except the quote itself, which is
// written by closing, escaping and reopening: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text)
{
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// C:\Dir\a.txt becomes drive_c/Dir/a.txt under the prefix. Letter case is kept, so on a
// case-sensitive file system it must match the name on disk. Another drive fails the test but
// still returns a path.
std::string linux_path(const std::string& windows_path)
{
    std::string rest = windows_path;
    if (rest.size() >= 2 && (rest[0] == 'C' || rest[0] == 'c') && rest[1] == ':')
        rest = rest.substr(2);
    else
        ADD_FAILURE() << "not a path on drive C: " << windows_path;
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return prefix_folder() + "/drive_c" + rest;
}

bool path_exists(const std::string& linux_path)
{
    return access(linux_path.c_str(), F_OK) == 0;
}

// Moves on by one character after a match, so overlapping matches count: "aa" occurs twice in
// "aaa".
int count_of(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A file that cannot be opened reads as empty; use path_exists to tell the two apart.
std::string read_file(const std::string& linux_path)
{
    std::ifstream in(linux_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads little-endian by starting from the highest byte: 78 56 34 12 gives 0x12345678. Reading
// past the end throws std::out_of_range.
uint32_t u32_at(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes.at(at + i));
    return value;
}

void write_file(const std::string& linux_path, const std::string& content)
{
    std::ofstream out(linux_path, std::ios::binary | std::ios::trunc);
    out << content;
    EXPECT_TRUE(out.good()) << linux_path;
}

void set_stamp(const std::string& linux_path, int year, int month, int day)
{
    std::tm moment{};
    moment.tm_year = year - 1900;
    moment.tm_mon = month - 1;
    moment.tm_mday = day;
    moment.tm_hour = 12;
    moment.tm_isdst = -1;
    set_modified_time(linux_path, std::mktime(&moment));
}

// Sorted because readdir returns entries in no fixed order.
std::vector<std::string> list_tree(const std::string& linux_folder)
{
    std::vector<std::string> found;
    walk(linux_folder, "", found);
    std::sort(found.begin(), found.end());
    return found;
}

void remove_tree(const std::string& linux_path)
{
    std::system(("rm -rf " + shell_quoted(linux_path)).c_str());
}

// The registry view of the setup program under test, for reg.exe.
std::string registry_view()
{
    return setup_is_32_bit() ? " /reg:32" : "";
}

std::string reg_export(const std::string& key)
{
    std::string file = scratch_name("qv-reg");
    std::string text;
    if (run_wine("reg export " + shell_quoted(key) + " " + shell_quoted("Z:" + file) + " /y" + registry_view()) == 0)
        text = from_utf16(read_file(file));
    std::remove(file.c_str());
    return text;
}

std::string reg_value_line(const std::string& exported, const std::string& value_name)
{
    std::string start = "\"" + value_name + "\"=";
    // Requiring a line break before the quoted name keeps the search from matching inside another
    // value's data.
    size_t at = exported.find("\r\n" + start);
    if (at == std::string::npos)
        return "";
    at += 2;
    return exported.substr(at, exported.find("\r\n", at) - at);
}

// Builds the quoted form a string has in an export, to compare with reg_value_line: C:\Dir becomes
// "C:\\Dir", quotes included.
std::string reg_text(const std::string& text)
{
    std::string escaped;
    for (char c : text)
        escaped += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
    return "\"" + escaped + "\"";
}

int reg_command(const std::string& arguments)
{
    return run_wine("reg " + arguments + registry_view());
}

Link read_link(const std::string& windows_path)
{
    std::string out = scratch_name("qv-link");
    std::string command = shell_quoted(wine_run_path()) + " " + shell_quoted(QV_LINK_PROBE) + " " + shell_quoted(windows_path) +
                          " >" + shell_quoted(out) + " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string line = read_file(out);
    std::remove(out.c_str());
    Link link;
    std::vector<std::string> fields;
    size_t start = 0;
    // Takes a field at each bar and stops after the one closed by a line end: "1|a|b|c" plus a
    // line break gives four fields. Text without a closing bar or line end is not counted.
    for (size_t bar; (bar = line.find_first_of("|\r\n", start)) != std::string::npos; start = bar + 1) {
        fields.push_back(line.substr(start, bar - start));
        if (line[bar] != '|')
            break;
    }
    if (fields.size() == 4) {
        link.loaded = fields[0] == "1";
        link.target = fields[1];
        link.arguments = fields[2];
        link.working_dir = fields[3];
    } else {
        ADD_FAILURE() << "link probe said: " << line;
    }
    return link;
}

ProductFolder::ProductFolder()
{
    char pattern[] = "/tmp/qv-product-XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    // The fallback keeps path_ non-empty; otherwise the paths built from it would start at the
    // file system root.
    path_ = made ? made : "/tmp/qv-product-failed";
}

ProductFolder::~ProductFolder()
{
    remove_tree(path_);
}

void ProductFolder::write(const std::string& relative, const std::string& content)
{
    std::string full = path_ + "/" + relative;
    std::filesystem::create_directories(full.substr(0, full.rfind('/')));
    write_file(full, content);
}

void ProductFolder::copy(const std::string& relative, const std::string& from)
{
    // A missing source reads as empty, so its existence is checked separately.
    write(relative, read_file(from));
    EXPECT_TRUE(path_exists(from)) << from;
}

std::string ProductFolder::build(const std::string& manifest, const std::string& stub)
{
    write("manifest.toml", manifest);
    std::string setup = path_ + "/setup.exe";
    std::string command = shell_quoted(QV_QUORVANE) + " build " + shell_quoted(path_ + "/manifest.toml") +
                          " --arch " + setup_arch() + (stub.empty() ? "" : " --stub " + shell_quoted(stub)) +
                          " -o " + shell_quoted(setup) + " >" + shell_quoted(path_ + "/build.log") + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << read_file(path_ + "/build.log");
    return setup;
}

std::vector<std::string> drive_c_paths_naming(const std::vector<std::string>& words)
{
    std::vector<std::string> paths;
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::recursive_directory_iterator it(linux_path("C:\\"),
                                             fs::directory_options::follow_directory_symlink |
                                                 fs::directory_options::skip_permission_denied,
                                             error),
         end;
         it != end; it.increment(error)) {
        const std::string path = it->path().string();
        for (const std::string& word : words) {
            // The whole path is compared, so everything below a folder with a matching name is
            // listed too. The break keeps a path that contains several words from appearing twice.
            if (path.find(word) != std::string::npos) {
                paths.push_back(path);
                break;
            }
        }
    }
    return paths;
}

} // namespace scenario
