#include "archive/name_rules.h"

#include "archive/archive_header.h"
#include "system/path_text.h"

#include <cstring>

namespace {

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The component [begin, end) as Windows resolves it: trailing dots and blanks
// are dropped ("NUL. " and "Uninstall.EXE." name what "NUL" and "Uninstall.EXE" name).
const char* resolved_end(const char* begin, const char* end)
{
    while (end > begin && (end[-1] == '.' || end[-1] == ' '))
        --end;
    return end;
}

bool equals_no_case(const char* begin, const char* end, const char* word)
{
    size_t length = static_cast<size_t>(end - begin);
    if (std::strlen(word) != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (upper(begin[i]) != upper(word[i]))
            return false;
    }
    return true;
}

// The devices that Windows opens instead of a file, whatever extension follows
// the base name: CON, PRN, AUX, NUL, COM1-9, LPT1-9 (also with the superscript
// digits 1, 2 and 3 in UTF-8), CONIN$ and CONOUT$.
bool is_device_component(const char* begin, const char* end)
{
    const char* base_end = begin;
    while (base_end < end && *base_end != '.')
        ++base_end;
    while (base_end > begin && base_end[-1] == ' ')
        --base_end;
    static const char* const words[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* word : words) {
        if (equals_no_case(begin, base_end, word))
            return true;
    }
    if (base_end - begin < 4 || !(equals_no_case(begin, begin + 3, "COM") || equals_no_case(begin, begin + 3, "LPT")))
        return false;
    const char* digit = begin + 3;
    if (base_end - digit == 1)
        return *digit >= '1' && *digit <= '9';
    // Superscript one, two and three: C2 B9, C2 B2, C2 B3.
    return base_end - digit == 2 && static_cast<uint8_t>(digit[0]) == 0xC2 &&
           (static_cast<uint8_t>(digit[1]) == 0xB9 || static_cast<uint8_t>(digit[1]) == 0xB2 ||
            static_cast<uint8_t>(digit[1]) == 0xB3);
}

// The component's length in UTF-16 units when its bytes are UTF-8; a byte that
// does not start a UTF-8 sequence counts as one unit.
int32_t utf16_units(const char* begin, const char* end)
{
    int32_t units = 0;
    for (const char* p = begin; p < end;) {
        uint8_t lead = static_cast<uint8_t>(*p);
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        if (end - p < length)
            length = 1;
        units += length == 4 ? 2 : 1;
        p += length;
    }
    return units;
}

// Characters the file system refuses in a name: the file could never be made,
// so the archive that names it is refused before anything is.
bool is_forbidden_character(char c)
{
    return c != 0 && ((c > 0 && c < 0x20) || std::strchr("<>\"|?*", c) != nullptr);
}

// The rules every name from the archive follows that is joined to a folder.
NameFault path_fault(const char* name)
{
    if (std::strlen(name) > static_cast<size_t>(NAME_MAX_BYTES))
        return NameFault::too_long;
    if (!is_contained_name(name))
        return NameFault::leaves_folder;
    const char* component = name;
    for (const char* p = name;; ++p) {
        if (*p != 0 && is_forbidden_character(*p))
            return NameFault::character;
        if (*p == 0 || is_separator(*p)) {
            if (is_device_component(component, p))
                return NameFault::device;
            if (utf16_units(component, p) > COMPONENT_MAX_UNITS)
                return NameFault::too_long;
            if (*p == 0)
                return NameFault::none;
            component = p + 1;
        }
    }
}

// A name of the top of the installation folder that the program writes itself.
bool is_reserved_name(const char* name)
{
    const char* end = name + std::strlen(name);
    for (const char* p = name; p < end; ++p) {
        if (is_separator(*p))
            return false;
    }
    end = resolved_end(name, end);
    return equals_no_case(name, end, UNINSTALLER_NAME) || equals_no_case(name, end, INSTALL_LOG_NAME) ||
           equals_no_case(name, end, INSTALLED_LIST_NAME);
}

} // namespace

NameFault entry_name_fault(const char* name, uint32_t entry_type)
{
    NameFault fault = path_fault(name ? name : "");
    if (fault != NameFault::none)
        return fault;
    if ((entry_type == ENTRY_NORMAL || entry_type == ENTRY_STARTUP) && is_reserved_name(name))
        return NameFault::reserved;
    return NameFault::none;
}

NameFault entry_label_fault(const char* label, uint32_t entry_type, uint32_t attributes)
{
    const char* text = label ? label : "";
    bool names_shortcuts = (entry_type == ENTRY_NORMAL || entry_type == ENTRY_STARTUP) &&
                           (attributes & (ATTR_DESKTOP_SHORTCUT | ATTR_START_MENU_SHORTCUT));
    if (names_shortcuts && text[0] != 0)
        return path_fault(text);
    return std::strlen(text) > static_cast<size_t>(NAME_MAX_BYTES) ? NameFault::too_long : NameFault::none;
}

NameFault folder_name_fault(const char* name)
{
    if (name == nullptr || name[0] == 0)
        return NameFault::none;
    return path_fault(name);
}

const char* name_fault_text(NameFault fault)
{
    switch (fault) {
    case NameFault::none: return "is usable";
    case NameFault::leaves_folder: return "would leave its destination folder (empty, absolute, drive, colon or ..)";
    case NameFault::device: return "names a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension)";
    case NameFault::too_long: return "is too long (more than 8191 bytes, or a part of more than 255 characters)";
    case NameFault::reserved: return "is one of the setup program's own files (Uninstall.EXE, Uninstall.DAT, Install.LOG)";
    case NameFault::character: return "holds a character no Windows name may hold (< > \" | ? * or a control character)";
    }
    return "is not usable";
}
