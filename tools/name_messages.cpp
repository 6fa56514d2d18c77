/*
 * Words a name for a message; the forms given a whole name pass its size on to those given a start
 * and a length, where the cutting is done.
 */
#include "tools/name_messages.h"

#include <algorithm>

std::string quoted_name(const std::string& name)
{
    return quoted_name(name, name.size());
}

std::string quoted_name(const std::string& start, size_t length)
{
    if (length <= SHOWN_NAME_BYTES && start.size() == length)
        return "\"" + start + "\"";
    size_t cut = std::min(SHOWN_NAME_BYTES, start.size());
    // If byte 80 continues a two-byte character begun at 79, the cut moves to 79 and drops that
    // character whole.
    while (cut > 0 && cut < start.size() && (static_cast<unsigned char>(start[cut]) & 0xC0) == 0x80)
        --cut; // not inside a UTF-8 sequence
    return "\"" + start.substr(0, cut) + "...\" (" + std::to_string(length) + " bytes)";
}

std::string name_fault_message(const std::string& what, const std::string& name, NameFault fault)
{
    return name_fault_message(what, name, name.size(), fault);
}

std::string name_fault_message(const std::string& what, const std::string& start, size_t length, NameFault fault)
{
    return what + " " + quoted_name(start, length) + " " + name_fault_text(fault);
}
