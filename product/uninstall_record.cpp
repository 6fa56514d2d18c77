#include "product/uninstall_record.h"

#include "system/path_text.h"

namespace {

constexpr char UNINSTALL_KEY_PARENT[] = "Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Indexed by UninstallValue: the names one after the other, each ended by its
// 0 byte. Not a table of pointers, each of which would be an address that the
// loader relocates, nor of fixed-size entries, which would mostly be padding.
constexpr char VALUE_NAMES[] = "SharedFiles\0"
                               "UninstallString\0"
                               "QuietUninstallString\0"
                               "DisplayName\0"
                               "InstallSource\0"
                               "DisplayVersion\0"
                               "Publisher\0"
                               "InstallLocation\0"
                               "InstallDate\0"
                               "VersionMajor\0"
                               "VersionMinor\0"
                               "ProductRegistry\0"
                               "ProductStartMenu\0"
                               "SharedPath\0"
                               "ProductFonts\0"
                               "ProductFlags\0"
                               "MadeFoldersAbove\0"
                               "UninstallBatch1\0"
                               "UninstallBatch2"; // and the literal's own 0 byte

constexpr int count_names(const char* names, int size)
{
    int count = 0;
    for (int i = 0; i < size; ++i)
        count += names[i] == 0;
    return count;
}
static_assert(count_names(VALUE_NAMES, sizeof VALUE_NAMES) == static_cast<int>(UninstallValue::uninstall_batch2) + 1,
              "one name per value");

} // namespace

String uninstall_key_path(const char* product)
{
    return join_path(UNINSTALL_KEY_PARENT, product);
}

const char* uninstall_value_name(UninstallValue value)
{
    const char* name = VALUE_NAMES;
    for (int skipped = static_cast<int>(value); skipped > 0; --skipped) {
        while (*name++ != 0) {
        }
    }
    return name;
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
    // A deletion that fails still counts when the value is absent. The open key is asked for
    // first, because without it a missing value would prove nothing about this product.
    return reg_delete_value(name) || (key_.is_open() && !reg_value_exists(name));
}
