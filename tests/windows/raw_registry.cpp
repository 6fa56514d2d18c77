/*
 * Works on the registry through the system's ANSI calls, with every helper opening its own key and
 * closing it before a normal return. Value writes go through raw_set_value, which creates the
 * missing keys of the path. Reads and deletions open existing keys only and accept a missing one
 * quietly. raw_string builds on raw_value, whose exists flag tells a missing value from an empty
 * one.
 */
#include "raw_registry.h"

#include <gtest/gtest.h>

void raw_delete_tree(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    // A key name has at most 255 characters, so 256 bytes hold the longest with its NUL.
    char name[256];
    for (;;) {
        // The call overwrites length with the name's length, so it is set to the full buffer size
        // again for the next name.
        DWORD length = sizeof name;
        // Always index 0: the recursion deletes that subkey and the next one moves into its place.
        // A rising index would skip keys.
        if (RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        raw_delete_tree(key, name);
    }
    RegCloseKey(key);
    RegDeleteKeyA(root, path.c_str());
}

void raw_create_key(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
        << path;
    RegCloseKey(key);
}

bool raw_key_exists(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void raw_set_value(HKEY root, const std::string& path, const std::string& name, DWORD type,
                   const std::string& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
        << path;
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                            static_cast<DWORD>(bytes.size())))
        << name;
    RegCloseKey(key);
}

void raw_set_string(HKEY root, const std::string& path, const std::string& name, const std::string& text)
{
    // The extra byte is the NUL that c_str() guarantees: "old" is stored as 4 bytes.
    raw_set_value(root, path, name, REG_SZ, std::string(text.c_str(), text.size() + 1));
}

void raw_set_dword(HKEY root, const std::string& path, const std::string& name, DWORD number)
{
    raw_set_value(root, path, name, REG_DWORD, std::string(reinterpret_cast<const char*>(&number), sizeof number));
}

void raw_delete_value(HKEY root, const std::string& path, const std::string& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
}

RawValue raw_value(HKEY root, const std::string& path, const std::string& name)
{
    RawValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return value;
    DWORD size = 0;
    // Asks for type and size only; the second query fetches the bytes. A value of no bytes passes
    // both and still counts as existing.
    if (RegQueryValueExA(key, name.c_str(), nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.bytes.resize(size);
        if (RegQueryValueExA(key, name.c_str(), nullptr, &value.type, reinterpret_cast<BYTE*>(&value.bytes[0]),
                             &size) == ERROR_SUCCESS) {
            value.exists = true;
            value.bytes.resize(size);
        }
    }
    RegCloseKey(key);
    return value;
}

std::string raw_string(HKEY root, const std::string& path, const std::string& name)
{
    RawValue value = raw_value(root, path, name);
    if (!value.exists)
        return "(missing)";
    std::string text = value.bytes;
    // Takes off one NUL at most, so text stored without one stays whole and further NULs stay
    // visible.
    if (!text.empty() && text.back() == 0)
        text.pop_back();
    return text;
}
