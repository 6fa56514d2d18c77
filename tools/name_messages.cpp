#include "tools/name_messages.h"

namespace {

// Longer names are shown by their start only.
constexpr size_t SHOWN_NAME_BYTES = 80;

} // namespace

std::string quoted_name(const std::string& name)
{
    if (name.size() <= SHOWN_NAME_BYTES)
        return "\"" + name + "\"";
    size_t cut = SHOWN_NAME_BYTES;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut; // not inside a UTF-8 sequence
    return "\"" + name.substr(0, cut) + "...\" (" + std::to_string(name.size()) + " bytes)";
}

std::string name_fault_message(const std::string& what, const std::string& name, NameFault fault)
{
    return what + " " + quoted_name(name) + " " + name_fault_text(fault);
}
