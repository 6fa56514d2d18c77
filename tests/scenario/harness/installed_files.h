// What an installation left in the test prefix: files on drive C:, registry
// keys as reg.exe exports them, and shortcuts as the shell reads them; and the
// products the tests install, made by the builder in a scratch folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scenario {

// The machine of the setup program under test: "x86_64", or "i686", which wine64
// runs in its WoW64 mode, as 64-bit Windows does. A 32-bit program sees the
// 32-bit view of the registry (HKLM\Software is redirected below WOW6432Node)
// and has C:\Program Files (x86) for its programs.
const char* setup_arch();
bool setup_is_32_bit();
// The folder for programs as the setup program under test sees it (its
// %ProgramFiles%), and the common files below it.
std::string program_files();
std::string common_files();

// The Linux path of a Windows path on drive C: of the test prefix (C:\a\b gives
// <prefix>/drive_c/a/b). The drive letter may be in either case.
std::string linux_path(const std::string& windows_path);

bool path_exists(const std::string& linux_path);
// The text in single quotes for the shell, quotes inside it escaped.
std::string shell_quoted(const std::string& text);
// How often part occurs in text (overlapping occurrences counted).
int count_of(const std::string& text, const std::string& part);
std::string read_file(const std::string& linux_path);
// The little-endian word at byte at of a file's bytes (read_file).
uint32_t u32_at(const std::string& bytes, size_t at);
void write_file(const std::string& linux_path, const std::string& content);
// Gives a file a last-write time: the day at 12:00 local time.
void set_stamp(const std::string& linux_path, int year, int month, int day);
// Every file below the folder, relative to it with / between names, sorted.
std::vector<std::string> list_tree(const std::string& linux_folder);
void remove_tree(const std::string& linux_path);
// Every file and folder of drive C: (links followed, so the desktop too) whose
// Linux path holds one of the words, in the order the walk finds them.
std::vector<std::string> drive_c_paths_naming(const std::vector<std::string>& words);

// The key's export by reg.exe (HKLM\..., HKCU\...), as plain text with its
// header line and CR LF; empty when the key does not exist. Like reg_command,
// it works on the registry view of the setup program under test.
std::string reg_export(const std::string& key);
// One value line of an export, such as "\"DisplayName\"=\"Tool\""; empty when missing.
std::string reg_value_line(const std::string& exported, const std::string& value_name);
// A text as an export (or a .reg file) writes it: in double quotes, with
// backslashes and double quotes escaped.
std::string reg_text(const std::string& text);
// Runs reg.exe with the arguments (such as "delete", key, "/f"); its exit code.
int reg_command(const std::string& arguments);

struct Link {
    bool loaded = false;
    std::string target;
    std::string arguments;
    std::string working_dir;
};
// Reads the link file at a Windows path through the shell's link object.
Link read_link(const std::string& windows_path);

// A product made by the builder from files written into a scratch folder
// that is removed again at the end.
class ProductFolder {
public:
    ProductFolder();
    ~ProductFolder();
    ProductFolder(const ProductFolder&) = delete;
    ProductFolder& operator=(const ProductFolder&) = delete;

    // Writes a source file (relative name with /) into the folder.
    void write(const std::string& relative, const std::string& content);
    // Copies an existing file into the folder under the relative name.
    void copy(const std::string& relative, const std::string& from);
    // Builds setup.exe (for setup_arch()) from the manifest, on the given stub (the
    // builder's own when empty); the test fails when the builder does. Returns
    // the installer's Linux path.
    std::string build(const std::string& manifest, const std::string& stub = "");

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace scenario
