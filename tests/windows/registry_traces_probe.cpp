// Prints every key and value below the keys given on the command line whose
// path, name or text holds one of the words given after them, one line each:
//   HKLM\Software\Maker\Product
//   HKLM\Software\Maker\Product: Name=text        (texts; numbers as #n)
// A scenario test compares these lines before and after a run. One process
// walks the keys an installation writes to through the system's own calls,
// which is many times faster than exporting the Software trees with reg.exe.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> words;

bool names_a_word(const std::string& text)
{
    for (const std::string& word : words)
        if (text.find(word) != std::string::npos)
            return true;
    return false;
}

std::string value_text(DWORD type, const std::vector<BYTE>& data, DWORD size)
{
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && size > 0)
        return std::string(reinterpret_cast<const char*>(data.data()), size).c_str();
    if (type == REG_DWORD && size == 4) {
        DWORD number = 0;
        std::memcpy(&number, data.data(), 4);
        return "#" + std::to_string(number);
    }
    return "(type " + std::to_string(type) + ", " + std::to_string(size) + " bytes)";
}

// The registry's own limit on the depth of keys; also ends a loop of links.
constexpr int MAX_DEPTH = 512;

void walk(HKEY key, const std::string& path, int depth)
{
    if (names_a_word(path))
        std::printf("%s\n", path.c_str());
    std::vector<BYTE> data(65536);
    for (DWORD i = 0;; ++i) {
        char name[16384];
        DWORD name_length = sizeof name;
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(data.size());
        LONG result = RegEnumValueA(key, i, name, &name_length, nullptr, &type, data.data(), &size);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS)
            continue;
        std::string line = path + ": " + std::string(name, name_length) + "=" + value_text(type, data, size);
        if (names_a_word(line))
            std::printf("%s\n", line.c_str());
    }
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD name_length = sizeof name;
        LONG result = RegEnumKeyExA(key, i, name, &name_length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS)
            continue;
        // The 32-bit view mirrors Software below itself; the performance
        // counters are made by the system whenever they are read, which takes
        // minutes. No installation writes to either.
        if ((depth == 0 && lstrcmpiA(name, "Wow6432Node") == 0) || lstrcmpiA(name, "Perflib") == 0)
            continue;
        HKEY child = nullptr;
        if (depth >= MAX_DEPTH || RegOpenKeyExA(key, name, REG_OPTION_OPEN_LINK, KEY_READ, &child) != ERROR_SUCCESS)
            continue;
        walk(child, path + "\\" + name, depth + 1);
        RegCloseKey(child);
    }
}

// HKLM or HKCU and the path after it.
bool split_root(const std::string& full, HKEY& root, std::string& path)
{
    if (full.compare(0, 5, "HKLM\\") == 0)
        root = HKEY_LOCAL_MACHINE;
    else if (full.compare(0, 5, "HKCU\\") == 0)
        root = HKEY_CURRENT_USER;
    else
        return false;
    path = full.substr(5);
    return true;
}

} // namespace

// Arguments: the keys to walk (HKLM\... or HKCU\...), then -- and the words.
// A key that is not there is skipped.
int main(int argc, char** argv)
{
    int i = 1;
    std::vector<std::string> keys;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        keys.push_back(argv[i]);
    for (++i; i < argc; ++i)
        words.push_back(argv[i]);
    for (const std::string& full : keys) {
        HKEY root = nullptr;
        std::string path;
        if (!split_root(full, root, path)) {
            std::fprintf(stderr, "not a key of HKLM or HKCU: %s\n", full.c_str());
            return 2;
        }
        HKEY key = nullptr;
        if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        walk(key, full, 0);
        RegCloseKey(key);
    }
    return 0;
}
