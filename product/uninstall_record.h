// The record an installation leaves for the removal of its product: the
// values of the product's uninstall key, below the machine's Software key.
// The installation writes them, the removal reads them and writes back what
// stays, and an installation over an earlier one reads where and which
// version that one is. Each value's name is written here once; its lists
// (SharedFiles, ProductFonts) are product/uninstall_lists.h's.
#pragma once

#include "core32/register_arguments.h"
#include "core32/string.h"
#include "system/scoped_reg_key.h"

#include <cstdint>

// The uninstall key of product, relative to Software.
String uninstall_key_path(const char* product);

// The values, in the order the installation writes them.
enum class UninstallValue {
    shared_files,           // text: the shared files (product/uninstall_lists.h)
    uninstall_string,       // text: the quoted uninstaller and its arguments
    quiet_uninstall_string, // text: the same with /a
    display_name,           // text: the product's name
    install_source,         // text: the installer the product came from
    display_version,        // text
    publisher,              // text
    install_location,       // text: the installation directory
    install_date,           // text: the local date and time of the installation
    version_major,          // number
    version_minor,          // number
    product_registry,       // text: the product's own key, relative to Software
    product_start_menu,     // text: "Programs\..." below the Start Menu folder
    shared_path,            // text: the shared directory
    product_fonts,          // text: the fonts (product/uninstall_lists.h)
    product_flags,          // number: the archive's product flags
    // number: the folders above the installation directory that the
    // installation made (a maker's folder); its removal takes them again when
    // they are empty. Written only when the installation made some.
    made_folders_above,
    uninstall_batch1,       // text: the batch run before the removal
    uninstall_batch2,       // text: the batch run after it
};

// The value's name in the key.
const char* uninstall_value_name(UninstallValue value);

// A count of made folders above this is not one an installation wrote.
constexpr uint32_t MAX_FOLDERS_ABOVE = 32;

// What a text value that is empty becomes: an empty value, or no value.
enum class IfEmpty { write, remove };

// The product's uninstall key, open for the owner's scope (a ScopedRegKey):
// every value of the record is read and written through one of these. Each
// call makes this key current for its own duration, so keys opened after it
// (the shared-file counts) do not stand in its way.
class UninstallRecord {
public:
    // true when the product's key exists (and may be opened); creates nothing.
    IN_REGISTERS static bool exists(const char* product);
    // Deletes the product's key with its values, also while a record holds it
    // open; false when the system refuses (a key with subkeys is refused).
    IN_REGISTERS static bool unregister(const char* product);

    // Opens the product's key, creating it when it is missing.
    IN_REGISTERS explicit UninstallRecord(const char* product);
    UninstallRecord(const UninstallRecord&) = delete;
    UninstallRecord& operator=(const UninstallRecord&) = delete;

    bool is_open() const { return key_.is_open(); }

    // The value, or an empty text / 0 when it is missing or of another type.
    IN_REGISTERS String text(UninstallValue value) const;
    IN_REGISTERS uint32_t number(UninstallValue value) const;

    // false when the system refuses (or the key is not open); IfEmpty::remove
    // deletes the value instead of writing an empty text, with remove()'s result.
    IN_REGISTERS bool set_text(UninstallValue value, const char* text, IfEmpty if_empty);
    IN_REGISTERS bool set_number(UninstallValue value, uint32_t number);
    // true once the value is gone, also when there was none; false when it stays.
    IN_REGISTERS bool remove(UninstallValue value);

private:
    ScopedRegKey key_;
};
