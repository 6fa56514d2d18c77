#include "system/fonts.h"

#include <cstring>

namespace {

// The kind Windows shows after a font's name, by file extension; bitmap and
// vector fonts carry none.
const char* font_kind(const char* file_name)
{
    const char* dot = std::strrchr(file_name, '.');
    if (!dot)
        return "";
    // Compared with the terminators, so that only the whole extension matches.
    if (equal_no_case(dot, ".ttf", 5) || equal_no_case(dot, ".ttc", 5))
        return " (TrueType)";
    if (equal_no_case(dot, ".otf", 5))
        return " (OpenType)";
    return "";
}

} // namespace

String font_value_name(const char* display_name, const char* file_name)
{
    String name = display_name && *display_name ? display_name : file_name;
    name.append(font_kind(file_name ? file_name : ""));
    return name;
}
