#include "system/console_code_page.h"

#include "core32/memory.h"

#include <windows.h>

namespace {

// The machine's OEM code page, as a program without our manifest (the command
// interpreter) has it: with the UTF-8 manifest GetOEMCP gives 65001 here.
UINT machine_oem_code_page()
{
    char value[16] = {0};
    DWORD size = sizeof value - 1;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", "OEMCP",
                     RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS) {
        // A decimal number, as the system writes it.
        UINT code_page = 0;
        for (const char* digit = value; *digit >= '0' && *digit <= '9'; ++digit)
            code_page = code_page * 10 + static_cast<UINT>(*digit - '0');
        if (code_page != 0 && IsValidCodePage(code_page))
            return code_page;
    }
    return GetOEMCP();
}

} // namespace

bool to_console_code_page(String& text)
{
    if (text.is_empty())
        return true;
    UINT console = GetConsoleCP();
    if (console == 0)
        console = machine_oem_code_page();
    if (console == GetACP())
        return true;
    // Every wide character takes at least one byte of the text: its length is
    // room enough (and, at most STRING_MAX_LENGTH, cannot overflow the size).
    auto* wide = static_cast<wchar_t*>(mem_alloc(static_cast<size_t>(text.length()) * sizeof(wchar_t)));
    int wide_length =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.c_str(), text.length(), wide, text.length());
    bool converted = false;
    if (wide_length > 0) {
        BOOL lossy = FALSE;
        // UTF-7 and UTF-8 take no default character; a console in them holds every character.
        bool exact = console == CP_UTF8 || console == CP_UTF7;
        BOOL* lossy_flag = exact ? nullptr : &lossy;
        DWORD flags = exact ? 0 : WC_NO_BEST_FIT_CHARS;
        // The first round measures, the second converts into text's own storage:
        // the wide copy holds the whole text.
        for (char* out = nullptr;; out = text.text()) {
            int length = WideCharToMultiByte(console, flags, wide, wide_length, out, out ? text.length() : 0,
                                             nullptr, lossy_flag);
            if (out) {
                converted = true;
                break;
            }
            if (length <= 0 || lossy)
                break;
            text.set_length(length);
        }
    }
    mem_free(wide);
    return converted;
}

Utf8Console::Utf8Console()
{
    UINT input = GetConsoleCP();
    UINT output = GetConsoleOutputCP();
    if (input == 0 || output == 0)
        return;
    // Each old code page is kept only if its own switch succeeded, so the destructor restores just
    // what was changed.
    if (SetConsoleCP(CP_UTF8))
        input_ = input;
    if (SetConsoleOutputCP(CP_UTF8))
        output_ = output;
}

Utf8Console::~Utf8Console()
{
    if (input_)
        SetConsoleCP(input_);
    if (output_)
        SetConsoleOutputCP(output_);
}
