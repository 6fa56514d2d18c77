// The registry read and written directly through the system, so that tests
// prepare and check keys without using the code under test. Paths are full
// paths below the root, such as Software\Vendor\Product.
#pragma once

#include <windows.h>

#include <string>

struct RawValue {
    bool exists = false;
    DWORD type = 0;
    std::string bytes;
};

// Deletes the key with everything below it; a missing key is nothing to do.
void raw_delete_tree(HKEY root, const std::string& path);

// Creates the key and every missing key above it (a test failure when it cannot).
void raw_create_key(HKEY root, const std::string& path);

bool raw_key_exists(HKEY root, const std::string& path);

// Writes the value, creating the key when it is missing.
void raw_set_value(HKEY root, const std::string& path, const std::string& name, DWORD type,
                   const std::string& bytes);
// A REG_SZ value with its terminating 0 byte.
void raw_set_string(HKEY root, const std::string& path, const std::string& name, const std::string& text);
void raw_set_dword(HKEY root, const std::string& path, const std::string& name, DWORD number);

// Deletes the value; a missing one is nothing to do.
void raw_delete_value(HKEY root, const std::string& path, const std::string& name);

RawValue raw_value(HKEY root, const std::string& path, const std::string& name);
// The text of a REG_SZ value without its terminating 0 byte; "(missing)" when
// there is no such value.
std::string raw_string(HKEY root, const std::string& path, const std::string& name);
