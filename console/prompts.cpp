#include "console/prompts.h"

#include "core32/fatal.h"
#include "core32/keyboard.h"
#include "core32/output.h"

#include <cstring>

bool edit_overwrite_mode = false;

namespace {

constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;
// A two-code key: the console's second code plus this.
constexpr int EXTENDED = 256;
constexpr int KEY_HOME = EXTENDED + 71;
constexpr int KEY_LEFT = EXTENDED + 75;
constexpr int KEY_RIGHT = EXTENDED + 77;
constexpr int KEY_END = EXTENDED + 79;
constexpr int KEY_INSERT = EXTENDED + 82;
constexpr int KEY_DELETE = EXTENDED + 83;
constexpr int NO_INPUT = -1;

// One key: a first code of 0 or 224 announces a second, returned plus 256.
// NO_INPUT when the console gives no key.
int read_edit_key()
{
    int code = read_key();
    if (code == 0 || code == 224) {
        int second = read_key();
        return second < 0 ? NO_INPUT : EXTENDED + second;
    }
    return code < 0 ? NO_INPUT : code;
}

// The working text of the editor: at most EDIT_LINE_WIDTH characters and a
// cursor from 0 to the text's length. (The counts come first: every key uses
// them, and near the start of the frame each use is a shorter instruction.)
struct EditState {
    int length;
    int cursor;
    char text[EDIT_LINE_WIDTH + 1];
};

// The whole line padded to the width, then backspaces back to the cursor.
void redraw(const EditState& state)
{
    char backspaces[EDIT_LINE_WIDTH + 1];
    int count = EDIT_LINE_WIDTH - state.cursor;
    std::memset(backspaces, '\b', count);
    backspaces[count] = 0;
    print_format("\r%-*s%s", EDIT_LINE_WIDTH, state.text, backspaces);
}

void type_character(EditState& state, char c)
{
    if (state.cursor >= EDIT_LINE_WIDTH)
        return;
    // Overwriting takes the character under the cursor; at the end of the text
    // there is none, and the character is added as in insert mode.
    if (!edit_overwrite_mode || state.cursor == state.length) {
        if (state.length >= EDIT_LINE_WIDTH)
            return;
        // The rest moves on by one, its terminator included.
        std::memmove(state.text + state.cursor + 1, state.text + state.cursor, state.length - state.cursor + 1);
        state.length++;
    }
    state.text[state.cursor++] = c;
}

// Removes the character at the cursor, if there is one.
void remove_at_cursor(EditState& state)
{
    if (state.cursor >= state.length)
        return;
    std::memmove(state.text + state.cursor, state.text + state.cursor + 1,
                 state.length - state.cursor);
    state.length--;
}

} // namespace

bool ask_yes_no()
{
    flush_keyboard();
    for (;;) {
        int key = read_key();
        if (key == NO_INPUT) {
            // Nobody can answer: decline rather than wait forever.
            print_line("No");
            return false;
        }
        if (key == 'y' || key == 'Y') {
            print_line("Yes");
            return true;
        }
        if (key == 'n' || key == 'N') {
            print_line("No");
            return false;
        }
    }
}

bool edit_line(String& text)
{
    EditState state;
    int start_length = text.length() < EDIT_LINE_WIDTH ? text.length() : EDIT_LINE_WIDTH;
    std::memcpy(state.text, text.c_str(), start_length);
    state.text[start_length] = 0;
    state.length = static_cast<int>(std::strlen(state.text));
    state.cursor = state.length;
    for (;;) {
        redraw(state);
        int key = read_edit_key();
        switch (key) {
        case NO_INPUT:
        case KEY_ESCAPE:
            return false;
        case KEY_ENTER:
            text = state.text;
            return true;
        case KEY_BACKSPACE:
            if (state.cursor > 0) {
                state.cursor--;
                remove_at_cursor(state);
            }
            break;
        case KEY_DELETE:
            remove_at_cursor(state);
            break;
        case KEY_LEFT:
            if (state.cursor > 0)
                state.cursor--;
            break;
        case KEY_RIGHT:
            if (state.cursor < state.length)
                state.cursor++;
            break;
        case KEY_HOME:
            state.cursor = 0;
            break;
        case KEY_END:
            state.cursor = state.length;
            break;
        case KEY_INSERT:
            edit_overwrite_mode = !edit_overwrite_mode;
            break;
        default:
            if (key >= 32 && key <= 255)
                type_character(state, static_cast<char>(key));
            break;
        }
    }
}
