#include "product/uninstall_record.h"

#include "system/path_text.h"

namespace {

constexpr char UNINSTALL_KEY_PARENT[] = "Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Indexed by UninstallValue. One block of characters, not a table of pointers:
// each pointer would be an address that the loader relocates.
constexpr int VALUE_NAME_SIZE = sizeof "QuietUninstallString"; // the longest name
constexpr char VALUE_NAMES[][VALUE_NAME_SIZE] = {
    "SharedFiles",     "UninstallString",  "QuietUninstallString", "DisplayName",     "InstallSource",
    "DisplayVersion",  "Publisher",        "InstallLocation",      "InstallDate",     "VersionMajor",
    "VersionMinor",    "ProductRegistry",  "ProductStartMenu",     "SharedPath",      "ProductFonts",
    "ProductFlags",    "MadeFoldersAbove", "UninstallBatch1",      "UninstallBatch2",
};
static_assert(sizeof VALUE_NAMES / sizeof VALUE_NAMES[0] == static_cast<size_t>(UninstallValue::uninstall_batch2) + 1,
              "one name per value");

} // namespace

String uninstall_key_path(const char* product)
{
    return join_path(UNINSTALL_KEY_PARENT, product);
}

const char* uninstall_value_name(UninstallValue value)
{
    return VALUE_NAMES[static_cast<int>(value)];
}

bool UninstallRecord::exists(const char* product)
{
    return reg_software_key_exists(uninstall_key_path(product).c_str(), false /*current_user*/);
}

bool UninstallRecord::unregister(const char* product)
{
    return reg_delete_software_subkey(UNINSTALL_KEY_PARENT, product, false /*current_user*/, false /*only_if_empty*/);
}

UninstallRecord::UninstallRecord(const char* product)
    : key_(uninstall_key_path(product).c_str(), false /*current_user*/)
{
}

String UninstallRecord::text(UninstallValue value) const
{
    ScopedCurrentKey current(key_.key());
    return reg_get_string(uninstall_value_name(value), "");
}

uint32_t UninstallRecord::number(UninstallValue value) const
{
    ScopedCurrentKey current(key_.key());
    return reg_get_dword(uninstall_value_name(value), 0);
}

bool UninstallRecord::set_text(UninstallValue value, const char* text, IfEmpty if_empty)
{
    if (if_empty == IfEmpty::remove && (!text || !*text))
        return remove(value);
    ScopedCurrentKey current(key_.key());
    return reg_set_string(uninstall_value_name(value), text, 0);
}

bool UninstallRecord::set_number(UninstallValue value, uint32_t number)
{
    ScopedCurrentKey current(key_.key());
    return reg_set_dword(uninstall_value_name(value), number, 0);
}

bool UninstallRecord::remove(UninstallValue value)
{
    ScopedCurrentKey current(key_.key());
    const char* name = uninstall_value_name(value);
    return reg_delete_value(name) || (key_.is_open() && !reg_value_exists(name));
}
