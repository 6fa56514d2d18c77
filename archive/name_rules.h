// What a name or text from the archive must be before the installer may use it.
// The reader refuses an archive that breaks a rule (corrupt codes 24 and 120,
// see archive/FORMAT.md) and the builder refuses a manifest that would write
// one, so both sides apply the same rules from here.
#pragma once

#include "system/path_text.h" // is_contained_name

#include <cstdint>

// The setup program's own files in the installation folder. No entry may be
// stored under these names: it would replace the uninstaller or its records.
constexpr const char UNINSTALLER_NAME[] = "Uninstall.EXE";
constexpr const char INSTALL_LOG_NAME[] = "Install.LOG";
constexpr const char INSTALLED_LIST_NAME[] = "Uninstall.DAT";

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

// A short English reason, for the builder's messages: "names a device (CON,
// NUL, COM1, ...)".
const char* name_fault_text(NameFault fault);
