#include "system/fonts.h"

#include "system/registry.h"
#include "system/injected_faults.h"
#include "system/system_library.h"

#include <windows.h>

#include <cstring>

namespace {

constexpr char FONTS_KEY[] = "Microsoft\\Windows NT\\CurrentVersion\\Fonts";
// What reading a value gives when there is none: no record holds this text.
constexpr char NO_RECORD[] = "\x01";

} // namespace

bool add_font(const char* display_name, const char* file_name)
{
    auto* add_font_resource = system_function<decltype(AddFontResourceA)>("gdi32.dll", "AddFontResourceA");
    // The hook is asked before the font is loaded, so an injected failure leaves nothing loaded.
    if (!add_font_resource || injected_failure(SystemCall::file, "add font", file_name) ||
        add_font_resource(file_name) == 0)
        return false;
    // Loaded but not recorded, the font would be gone at the next logon.
    if (!reg_open_software(FONTS_KEY, false /*current_user*/))
        return false;
    // The result is kept so that the key is closed whether or not the write worked.
    bool recorded = reg_set_string(font_value_name(display_name, file_name).c_str(), file_name, 0);
    reg_close();
    return recorded;
}

bool unload_font(const char* file_name)
{
    auto* remove_font_resource = system_function<decltype(RemoveFontResourceA)>("gdi32.dll", "RemoveFontResourceA");
    return remove_font_resource && remove_font_resource(file_name) != 0;
}

bool forget_font(const char* display_name, const char* file_name)
{
    if (!reg_open_software(FONTS_KEY, false /*current_user*/))
        return false;
    String name = font_value_name(display_name, file_name);
    // A record that was never written counts as gone.
    bool gone = reg_delete_value(name.c_str()) ||
                std::strcmp(reg_get_string(name.c_str(), NO_RECORD).c_str(), NO_RECORD) == 0;
    reg_close();
    return gone;
}

void broadcast_font_change()
{
    if (auto* send_message = system_function<decltype(SendMessageA)>("user32.dll", "SendMessageA"))
        send_message(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
}
