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
    String extension = dot;
    if (extension.compare_no_case(".ttf") == 0 || extension.compare_no_case(".ttc") == 0)
        return " (TrueType)";
    if (extension.compare_no_case(".otf") == 0)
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
