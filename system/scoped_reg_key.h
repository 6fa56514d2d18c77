// Scoped owners over the registry's current key (system/registry.h), so that a
// function that reads, sets or deletes values shows which key they are in.
// Both restore the key that was current before them when they go out of scope;
// like every open, they nest strictly. Copying is deleted.
#pragma once

#include "core32/register_arguments.h"
#include "system/registry.h"

// Opens a key (creating it when missing) and makes it current for the owner's
// scope; at the end of the scope the key is closed and the key that was current
// before it is current again. When the system refuses, nothing changes and
// is_open() is false.
class ScopedRegKey {
public:
    IN_REGISTERS ScopedRegKey(RegKey root, const char* path);
    // Software\name below HKEY_CURRENT_USER (current_user) or HKEY_LOCAL_MACHINE.
    IN_REGISTERS ScopedRegKey(const char* software_name, bool current_user);
    IN_REGISTERS ~ScopedRegKey();
    ScopedRegKey(const ScopedRegKey&) = delete;
    ScopedRegKey& operator=(const ScopedRegKey&) = delete;

    bool is_open() const { return key_ != nullptr; }
    // The open key, for a ScopedCurrentKey; null when it could not be opened.
    RegKey key() const { return key_; }

private:
    RegKey key_;
};

// Makes a key that is open already current for the owner's scope, as
// SelectObject does with a device context, and makes the key that was current
// before it current again at the end of the scope. The key stays open: its
// owner closes it. A null key makes no key current: reads give their
// defaults, and writes and deletions fail.
class ScopedCurrentKey {
public:
    IN_REGISTERS explicit ScopedCurrentKey(RegKey key);
    IN_REGISTERS ~ScopedCurrentKey();
    ScopedCurrentKey(const ScopedCurrentKey&) = delete;
    ScopedCurrentKey& operator=(const ScopedCurrentKey&) = delete;

private:
    RegKey key_;
};
