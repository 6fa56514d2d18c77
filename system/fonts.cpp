#include "system/fonts.h"

#include "system/registry.h"

#include <windows.h>

namespace {

constexpr char FONTS_KEY[] = "Microsoft\\Windows NT\\CurrentVersion\\Fonts";

} // namespace

bool add_font(const char* display_name, const char* file_name)
{
    if (AddFontResourceA(file_name) == 0)
        return false;
    if (reg_open_software(FONTS_KEY, false /*current_user*/)) {
        reg_set_string(font_value_name(display_name, file_name).c_str(), file_name, 0);
        reg_close();
    }
    return true;
}

bool unload_font(const char* file_name)
{
    return RemoveFontResourceA(file_name) != 0;
}

bool forget_font(const char* display_name, const char* file_name)
{
    if (!reg_open_software(FONTS_KEY, false /*current_user*/))
        return false;
    String name = font_value_name(display_name, file_name);
    // A record that was never written counts as gone.
    bool gone = reg_delete_value(name.c_str()) || reg_get_string(name.c_str(), "\x01") == String("\x01");
    reg_close();
    return gone;
}

void broadcast_font_change()
{
    SendMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
}
