#include "system/registry.h"

#include "core32/fatal.h"
#include "system/injected_faults.h"
#include "system/path_text.h"

#include <windows.h>

#include <cstring>

namespace {

HKEY to_hkey(RegKey key)
{
    return reinterpret_cast<HKEY>(key);
}

// The system's create-or-open call: the class is an empty text, which the
// system only reads.
long system_create_key(RegKey root, const char* path, RegKey* key)
{
    return RegCreateKeyExA(to_hkey(root), path, 0, const_cast<char*>(""), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, reinterpret_cast<HKEY*>(key), nullptr /*disposition*/);
}

// Opens an existing key with full access, never creating it; null when it cannot.
HKEY open_key(HKEY parent, const char* name, DWORD options)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, name, options, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

RegKey software_root(bool current_user)
{
    return current_user ? REG_CURRENT_USER : REG_LOCAL_MACHINE;
}

String software_path(const char* name)
{
    String path("Software\\");
    path.append(name);
    return path;
}

} // namespace

const RegKey REG_LOCAL_MACHINE = reinterpret_cast<RegKey>(HKEY_LOCAL_MACHINE);
const RegKey REG_CURRENT_USER = reinterpret_cast<RegKey>(HKEY_CURRENT_USER);

RegKey reg_current_key = nullptr;
// Created right after the library start-up (priority 101), before the other
// global objects of the program.
__attribute__((init_priority(102))) Stack<RegKey> reg_key_stack;

// Null unless a test sets it (registry_create_key_seam.cpp). The shipped
// program never does: there the optimiser sees it stay null and calls the
// system directly.
RegCreateKeyCall reg_create_key_call = nullptr;

// --- opening and closing -------------------------------------------------------

bool reg_open(RegKey root, const char* path)
{
    ASSERT_ARGUMENT(path != NULL);
    RegKey key = nullptr;
    if (injected_failure(SystemCall::registry, "open", path))
        return false;
    long result = reg_create_key_call ? reg_create_key_call(root, path, &key) : system_create_key(root, path, &key);
    if (result != ERROR_SUCCESS)
        return false;
    ASSERT_ARGUMENT(key != NULL);
    reg_key_stack.push(reg_current_key);
    reg_current_key = key;
    return true;
}

bool reg_open_software(const char* name, bool current_user)
{
    ASSERT_ARGUMENT(name != NULL);
    return reg_open(software_root(current_user), software_path(name).c_str());
}

void reg_open_software_or_die(const char* name, bool current_user)
{
    if (!reg_open_software(name, current_user))
        fatal_error("Unable to open registry key '%s'", name);
}

bool reg_open_subkey(const char* name)
{
    if (!reg_current_key)
        return false;
    return reg_open(reg_current_key, name);
}

void reg_close()
{
    ASSERT_ARGUMENT(!reg_key_stack.is_empty());
    if (reg_current_key)
        RegCloseKey(to_hkey(reg_current_key));
    reg_current_key = reg_key_stack.pop();
}

bool reg_key_exists(RegKey root, const char* path)
{
    if (!path || !*path)
        return false;
    // A key that exists but refuses full access counts as missing.
    HKEY key = open_key(to_hkey(root), path, 0);
    if (key)
        RegCloseKey(key);
    return key != nullptr;
}

bool reg_software_key_exists(const char* name, bool current_user)
{
    if (!name)
        return false;
    return reg_key_exists(software_root(current_user), software_path(name).c_str());
}

// --- values of the current key ---------------------------------------------------

namespace {

// Reads the value name of the current key into data (null: only its size) of
// *size bytes, and sets *size to the bytes it holds; false when no key is
// current, the value is missing or unreadable, or its type is not type.
bool query_value(const char* name, DWORD type, void* data, DWORD* size)
{
    DWORD found = REG_NONE;
    return reg_current_key &&
           RegQueryValueExA(to_hkey(reg_current_key), name, nullptr, &found, static_cast<BYTE*>(data), size) ==
               ERROR_SUCCESS &&
           found == type;
}

// Stores the value name of the current key, which the caller made sure of.
bool set_value(const char* name, DWORD type, const void* data, DWORD size)
{
    if (injected_failure(SystemCall::registry, "set value", name))
        return false;
    return RegSetValueExA(to_hkey(reg_current_key), name, 0, type, static_cast<const BYTE*>(data), size) ==
           ERROR_SUCCESS;
}

} // namespace

uint32_t reg_get_dword(const char* name, uint32_t default_value)
{
    ASSERT_ARGUMENT(name != NULL);
    DWORD number = 0;
    DWORD size = sizeof number;
    if (!query_value(name, REG_DWORD, &number, &size) || size != sizeof number)
        return default_value;
    return number;
}

String reg_get_string(const char* name, const char* default_value)
{
    ASSERT_ARGUMENT(name != NULL);
    String text;
    DWORD size = 0;
    // A value longer than any text can be counts as unreadable.
    if (query_value(name, REG_SZ, nullptr, &size) && size <= static_cast<DWORD>(STRING_MAX_LENGTH)) {
        if (size == 0)
            return text;
        text.set_length(static_cast<int>(size)); // storage for size + 33 bytes
        char* data = text.text();
        DWORD got = size + 1;
        if (query_value(name, REG_SZ, data, &got)) {
            // Data stored without a terminating 0 byte ends where the data ends.
            data[got] = 0;
            text.sync_length();
            return text;
        }
    }
    text = default_value;
    return text;
}

bool reg_set_dword(const char* name, uint32_t value, uint32_t options)
{
    ASSERT_ARGUMENT(name != NULL);
    if (!reg_current_key)
        return false;
    if ((options & REG_DELETE_IF_EMPTY) && value == 0) {
        // A value that was not there is deleted as well; one that stays is not.
        return reg_delete_value(name) || (reg_get_dword(name, 1) == 1 && reg_get_dword(name, 0) == 0);
    }
    DWORD number = value;
    return set_value(name, REG_DWORD, &number, sizeof number);
}

bool reg_set_string(const char* name, const char* text, uint32_t options)
{
    ASSERT_ARGUMENT(name != NULL);
    ASSERT_ARGUMENT(text != NULL || (options & REG_DELETE_IF_EMPTY));
    if (!reg_current_key)
        return false;
    if ((options & REG_DELETE_IF_EMPTY) && (!text || !*text))
        return reg_delete_value(name);
    // The terminating 0 byte is part of the stored data.
    return set_value(name, REG_SZ, text, static_cast<DWORD>(strlen(text) + 1));
}

bool reg_value_exists(const char* name)
{
    return reg_current_key && name &&
           RegQueryValueExA(to_hkey(reg_current_key), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool reg_delete_value(const char* name)
{
    if (!reg_current_key || !name || injected_failure(SystemCall::registry, "delete value", name))
        return false;
    return RegDeleteValueA(to_hkey(reg_current_key), name) == ERROR_SUCCESS;
}

// --- keys ------------------------------------------------------------------------

bool reg_key_is_empty()
{
    if (!reg_current_key)
        return true;
    DWORD subkeys = 0;
    DWORD values = 0;
    // Counts that cannot be had keep the key: it may hold someone else's values.
    if (injected_failure(SystemCall::registry, "count") || RegQueryInfoKeyA(to_hkey(reg_current_key), nullptr, nullptr, nullptr, &subkeys, nullptr,
                         nullptr, &values, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    return subkeys == 0 && values == 0;
}

bool reg_subkey_is_empty(const char* name)
{
    // With no key current there is nothing to ask; a key that cannot be opened
    // is not known to be empty: it is kept.
    if (!reg_current_key)
        return true;
    if (!reg_open_subkey(name))
        return false;
    bool empty = reg_key_is_empty();
    reg_close();
    return empty;
}

bool reg_delete_subkey(const char* name, bool only_if_empty)
{
    // An empty name would make the system delete the current key itself.
    if (!reg_current_key || !name || !*name)
        return false;
    if (only_if_empty && !reg_subkey_is_empty(name))
        return false;
    if (injected_failure(SystemCall::registry, "delete key", name))
        return false;
    return RegDeleteKeyA(to_hkey(reg_current_key), name) == ERROR_SUCCESS;
}

bool reg_delete_key(RegKey root, const char* parent, const char* name, bool only_if_empty)
{
    if (!reg_open(root, parent))
        return false;
    bool deleted = reg_delete_subkey(name, only_if_empty);
    reg_close();
    return deleted;
}

bool reg_delete_key_path(RegKey root, const char* path, bool only_if_empty)
{
    String parent;
    String name;
    if (!split_path(path, parent, name))
        return false;
    return reg_delete_key(root, parent.c_str(), name.c_str(), only_if_empty);
}

bool reg_delete_software_key(const char* name, bool current_user, bool only_if_empty)
{
    ASSERT_ARGUMENT(name != NULL);
    return reg_delete_key_path(software_root(current_user), software_path(name).c_str(),
                               only_if_empty);
}

namespace {

// The registry's own limit on the depth of keys.
constexpr int MAX_KEY_DEPTH = 512;

// Opens an existing key with full access, as open_key does, unless a test
// fails the call.
HKEY open_existing_key(HKEY parent, const char* name, DWORD options)
{
    if (injected_failure(SystemCall::registry, "open", name))
        return nullptr;
    return open_key(parent, name, options);
}

// Deletes name below parent and everything below it, the deepest keys first.
bool delete_key_tree(HKEY parent, const char* name, int depth)
{
    HKEY key = depth > MAX_KEY_DEPTH ? nullptr : open_existing_key(parent, name, REG_OPTION_OPEN_LINK);
    if (!key)
        return false;
    bool emptied = true;
    for (;;) {
        char child[256]; // a key name is at most 255 characters
        DWORD length = sizeof child;
        LONG result = RegEnumKeyExA(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        // A subkey that stays would be found first again and again.
        if (result != ERROR_SUCCESS || !delete_key_tree(key, child, depth + 1)) {
            emptied = false;
            break;
        }
    }
    RegCloseKey(key);
    return emptied && !injected_failure(SystemCall::registry, "delete key", name) &&
           RegDeleteKeyA(parent, name) == ERROR_SUCCESS;
}

} // namespace

bool reg_delete_software_key_tree(const char* name, bool current_user)
{
    ASSERT_ARGUMENT(name != NULL);
    String parent;
    String last;
    // The parent is opened, never created: a key that is not there is not made
    // in order to find that it has nothing to delete.
    if (!split_path(software_path(name).c_str(), parent, last))
        return false;
    HKEY parent_key = open_existing_key(to_hkey(software_root(current_user)), parent.c_str(), 0);
    if (!parent_key)
        return false;
    bool deleted = delete_key_tree(parent_key, last.c_str(), 0);
    RegCloseKey(parent_key);
    return deleted;
}

bool reg_delete_software_subkey(const char* parent, const char* name, bool current_user,
                                bool only_if_empty)
{
    ASSERT_ARGUMENT(parent != NULL);
    return reg_delete_key(software_root(current_user), software_path(parent).c_str(), name,
                          only_if_empty);
}

// --- one value by path -----------------------------------------------------------

String reg_get_string_at(RegKey root, const char* path)
{
    String key_path;
    String name;
    String text;
    if (split_path(path, key_path, name) && reg_open(root, key_path.c_str())) {
        text = reg_get_string(name.c_str(), "");
        reg_close();
    }
    return text;
}
