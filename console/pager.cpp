#include "console/pager.h"

#include "core32/fatal.h"
#include "core32/keyboard.h"
#include "core32/output.h"
#include "core32/string.h"
#include "system/whole_files.h"


#include <windows.h>

const char PAGER_PROMPT[] = "-- More --  (any key: next page, Esc: stop)";

namespace {

constexpr int KEY_ESCAPE = 27;
constexpr int TAB_WIDTH = 8;

// The console rows a line of length characters covers; an empty line takes one.
int rows_of_line(const char* line, int length, int columns)
{
    int column = 0;
    for (int i = 0; i < length; i++)
        column = line[i] == '\t' ? (column / TAB_WIDTH + 1) * TAB_WIDTH : column + 1;
    return column == 0 ? 1 : (column + columns - 1) / columns;
}

// Shows the prompt, waits for a key and erases the prompt again. false when the
// key ends the showing.
bool wait_for_next_page()
{
    print_text(PAGER_PROMPT);
    flush_keyboard();
    int key = read_key();
    // The second code of a two-code key belongs to the same press.
    if (key == 0 || key == 224)
        key = read_key();
    print_format("\r%*s\r", static_cast<int>(sizeof PAGER_PROMPT - 1), "");
    return key >= 0 && key != KEY_ESCAPE;
}

} // namespace

PageSize console_page_size()
{
    PageSize page{PAGER_DEFAULT_ROWS, PAGER_DEFAULT_COLUMNS};
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
        int visible = info.srWindow.Bottom - info.srWindow.Top + 1;
        if (visible > 1)
            page.rows = visible - 1;
        if (info.dwSize.X > 0)
            page.columns = info.dwSize.X;
    }
    return page;
}

bool page_text(const char* text, PageSize page)
{
    if (page.rows < 1)
        page.rows = 1;
    if (page.columns < 1)
        page.columns = PAGER_DEFAULT_COLUMNS;
    int rows_shown = 0;
    const char* next = text ? text : empty_text;
    while (*next) {
        const char* end = next;
        while (*end != 0 && *end != '\n')
            ++end;
        int length = static_cast<int>(end - next);
        int shown_length = length > 0 && next[length - 1] == '\r' ? length - 1 : length;
        int rows = rows_of_line(next, shown_length, page.columns);
        // A line taller than a screen gets a screen of its own.
        if (rows_shown > 0 && rows_shown + rows > page.rows) {
            if (!wait_for_next_page())
                return false;
            rows_shown = 0;
        }
        print_line_part(next, shown_length);
        rows_shown += rows;
        next = *end != 0 ? end + 1 : end;
    }
    return true;
}

bool page_file(const char* path)
{
    String text;
    if (!read_file(path, text))
        return false;
    page_text(text.c_str(), console_page_size());
    return true;
}
