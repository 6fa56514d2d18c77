#include "system/path_text.h"

#include "core32/fatal.h"

bool add_default_extension(String& name, const char* ext)
{
    CHECK(ext != nullptr);
    int last_component = name.rfind_char('\\', ALL_CHARS) + 1;
    if (name.find_char('.', last_component) >= 0)
        return false;
    if (ext[0] != '.')
        name.append_char('.');
    name.append(ext);
    return true;
}
