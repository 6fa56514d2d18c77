// What a name or text from the archive must be before the installer may use it.
// The reader refuses an archive that breaks a rule (corrupt codes 24 and 120,
// see archive/FORMAT.md) and the builder refuses a manifest that would write
// one, so both sides apply the same rules from here.
#pragma once

#include "core32/register_arguments.h"
#include "system/path_text.h" // is_contained_name

#include <cstddef>
#include <cstdint>

// The setup program's own files in the installation folder. No entry may be
// stored under these names: it would replace the uninstaller or its records.
inline constexpr char UNINSTALLER_NAME[] = "Uninstall.EXE";
inline constexpr char INSTALL_LOG_NAME[] = "Install.LOG";
inline constexpr char INSTALLED_LIST_NAME[] = "Uninstall.DAT";

// An entry's name or label is at most this many bytes: joined to a folder it
// stays a path that a registry value name (16,383 characters) and one message
// of the program (32,767) can hold.
constexpr int32_t NAME_MAX_BYTES = 8191;
// One component of a path: what a Windows file system allows, in UTF-16 units.
constexpr int32_t COMPONENT_MAX_UNITS = 255;
// A header text (welcome, licence, read-me, batches) is at most this many bytes,
// so that the program's line-end and placeholder expansions of it still fit.
constexpr int32_t HEADER_TEXT_MAX_BYTES = 262144;

enum class NameFault {
    none,
    leaves_folder, // empty, absolute, with a drive or a colon, or with a ".." component
    device,        // a component that Windows opens as a device (CON, NUL, COM1, LPT1.txt, ...)
    too_long,      // more than NAME_MAX_BYTES, or a component of more than 255 characters
    reserved,      // Uninstall.EXE, Uninstall.DAT or Install.LOG in the installation folder
    character,     // a character no Windows name may hold: < > " | ? * or a control character
};

// The first rule that an entry's name breaks (entry_type is ENTRY_*).
NameFault entry_name_fault(const char* name, uint32_t entry_type);

// The first rule that an entry's label breaks. A label that names shortcuts
// (types 0 and 5 with a shortcut bit) follows the rules of a name inside its
// folder; any other label is only bounded in length.
NameFault entry_label_fault(const char* label, uint32_t entry_type, uint32_t attributes);

// The rules for a path from the header that is joined to a folder (the
// start-menu folder); an empty path is allowed.
NameFault folder_name_fault(const char* name);

// One path that would be a file and a folder at once: an entry "a" and an
// entry "a\b.txt" of the same folder (types 0 and 5 share the installation
// folder), in either order. The second could only fail halfway through the
// installation, so the reader refuses such an archive (code 120) in its check,
// before anything is made. Names are compared as Windows resolves and compares
// them: \ and / alike, runs of separators and "." components as one separator,
// trailing dots and blanks of a component dropped, letter case folded (ASCII,
// Latin-1, Latin Extended-A, Greek and Cyrillic; any other character compares
// as it is, so a clash that only a wider case table would see is not refused).
//
// Only 64-bit hashes are kept, of each name and of each of its folders, so the
// memory grows with the entries and not with their data. Two names whose hashes
// collide count as the same path: a chance no builder's archive meets.
class NameClashes {
public:
    NameClashes() = default;
    ~NameClashes();
    NameClashes(const NameClashes&) = delete;
    NameClashes& operator=(const NameClashes&) = delete;

    // Adds an entry that passed entry_name_fault; false when its name is a
    // folder of an earlier entry, or one of its folders an earlier entry's name.
    // After a false the set holds part of that entry: the archive is refused.
    bool add(const char* name, uint32_t entry_type);

private:
    // An open-addressing set of hashes (0 stands for an empty slot).
    struct HashSet {
        uint64_t* slots = nullptr;
        uint32_t capacity = 0; // a power of two, or 0
        uint32_t count = 0;
        IN_REGISTERS bool contains(uint64_t hash) const;
        IN_REGISTERS void insert(uint64_t hash);
    };
    HashSet files_;
    HashSet folders_;
};

// The keys by which NameClashes compares paths, for a caller that must say
// which entries clash (the builder): calls folder(context, hash, length) for
// each folder on the way to the name, length being the bytes of the name that
// spell that folder, and returns the key of the whole name. Two names of the
// same destination folder resolve to the same path when their keys are equal.
using FolderKeySeen = void (*)(void* context, uint64_t folder_key, size_t length);
uint64_t entry_path_key(const char* name, uint32_t entry_type, FolderKeySeen folder, void* context);

// A short English reason, for the builder's messages: "names a device (CON,
// NUL, COM1, ...)".
const char* name_fault_text(NameFault fault);
