// The registry through one current key. Values are read, written and deleted by
// name in the current key; opening a key makes it current and pushes the key
// that was current before (possibly none) onto reg_key_stack, reg_close closes
// the current key and makes the pushed one current again. Opens and closes nest
// strictly: every successful open is paired with exactly one reg_close.
//
// Keys are opened with full access. Opening creates a key that is missing; only
// the *_exists tests never create. Texts are REG_SZ values stored with their
// terminating 0 byte, numbers REG_DWORD values of 4 bytes.
//
// Nothing here prints. Reads never fail (the caller's default stands in for a
// missing, mistyped or unreadable value); opens, writes and deletions report
// false. A null name or path where one is required, a reg_close without an open
// and a successful create that yields no key are programming errors that end the
// program through assertion_failed.
#pragma once

#include "core32/collections.h"
#include "core32/string.h"

#include <cstdint>

// A registry key handle of the system (opaque here).
struct RegKeyData;
using RegKey = RegKeyData*;

// The predefined roots.
extern const RegKey REG_LOCAL_MACHINE;
extern const RegKey REG_CURRENT_USER;

// Option bit of the set operations: an empty text or a 0 number deletes the
// value instead of storing it.
constexpr uint32_t REG_DELETE_IF_EMPTY = 8;

// The key on which the value operations act; null at start.
extern RegKey reg_current_key;
// For every successful open, the key that was current before it (possibly null).
extern Stack<RegKey> reg_key_stack;

// --- opening and closing -------------------------------------------------------

// Opens root\path, creating it when it is missing; root is a predefined key or
// the current key. On success the new key becomes current. false, nothing
// changed, when the system refuses.
bool reg_open(RegKey root, const char* path);
// reg_open of Software\name below HKEY_CURRENT_USER (current_user) or
// HKEY_LOCAL_MACHINE.
bool reg_open_software(const char* name, bool current_user);
// As reg_open_software; a failure is the fatal error "Unable to open registry
// key 'name'".
void reg_open_software_or_die(const char* name, bool current_user);
// Opens (creates) name below the current key; false when no key is current.
bool reg_open_subkey(const char* name);
// Closes the current key and makes the key that was current before it current.
void reg_close();

// Whether root\path exists and can be opened with full access. Never creates a
// key and never changes the current key; false for a null or empty path.
bool reg_key_exists(RegKey root, const char* path);
// reg_key_exists for Software\name; false for a null name.
bool reg_software_key_exists(const char* name, bool current_user);

// --- values of the current key ---------------------------------------------------

// The REG_DWORD value of 4 bytes, or default (no key current, no such value, any
// other type or size).
uint32_t reg_get_dword(const char* name, uint32_t default_value);
// The REG_SZ value up to its first 0 byte (all of it when it has none), or
// default (no key current, no such value, any other type). An existing empty
// value gives an empty text, not default.
String reg_get_string(const char* name, const char* default_value);
// false when no key is current or the system refuses. With REG_DELETE_IF_EMPTY
// and value 0 the value is deleted instead, and the result is true when it is
// gone, whether or not it existed.
bool reg_set_dword(const char* name, uint32_t value, uint32_t options);
// false when no key is current or the system refuses. With REG_DELETE_IF_EMPTY
// and a null or empty text the value is deleted instead, with reg_delete_value's
// result; without the option text must not be null.
bool reg_set_string(const char* name, const char* text, uint32_t options);
// false when no key is current, name is null or there is no such value.
bool reg_delete_value(const char* name);
// Whether the current key holds a value of that name (of any type).
bool reg_value_exists(const char* name);

// --- keys ------------------------------------------------------------------------

// true when the current key has no subkeys and no values, and also when no key
// is current; false when its counts cannot be had (a key not known to be empty
// is kept).
bool reg_key_is_empty();
// Opens (so creates) name below the current key and tests it as reg_key_is_empty;
// true when no key is current, false when it cannot be opened. A subkey that was
// missing is created and found empty.
bool reg_subkey_is_empty(const char* name);
// Deletes name below the current key; with only_if_empty only when
// reg_subkey_is_empty(name). false when no key is current, name is null or the
// system refuses (a key with subkeys is the system's to refuse).
bool reg_delete_subkey(const char* name, bool only_if_empty);
// Opens root\parent and deletes name below it as reg_delete_subkey; false when
// the parent cannot be opened.
bool reg_delete_key(RegKey root, const char* parent, const char* name, bool only_if_empty);
// reg_delete_key with path split into its parent part and its last name; false
// when path cannot be split.
bool reg_delete_key_path(RegKey root, const char* path, bool only_if_empty);
// reg_delete_key_path of Software\name.
bool reg_delete_software_key(const char* name, bool current_user, bool only_if_empty);
// Deletes Software\name with every key and value below it (a product's own key
// and the settings the product wrote there itself). A key that is a link is not
// followed into. false when the key is missing or anything in it stays.
bool reg_delete_software_key_tree(const char* name, bool current_user);
// reg_delete_key of name below Software\parent.
bool reg_delete_software_subkey(const char* parent, const char* name, bool current_user,
                                bool only_if_empty);

// --- one value by path -----------------------------------------------------------

// The text value named by the last component of path in the key named by the
// rest (which is created when missing); an empty text when path cannot be split,
// the key cannot be opened or the value cannot be read.
String reg_get_string_at(RegKey root, const char* path);

// --- for tests -------------------------------------------------------------------

// Stands in for the system's create-or-open call of reg_open; it returns a
// system error code (0 for success) and stores the key. Lets tests walk the
// paths that the real registry never takes. Null restores the system's call.
// (The setter lives apart, in a file that only tests link.)
using RegCreateKeyCall = long (*)(RegKey root, const char* path, RegKey* key);
void reg_set_create_key_call(RegCreateKeyCall call);
// What reg_open calls when it is not null: only reg_set_create_key_call sets it.
extern RegCreateKeyCall reg_create_key_call;
