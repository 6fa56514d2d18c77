// Runs the console prompts and the pager for the scenario tests, which drive it
// through a terminal and read back what it printed. Each result is printed on a
// line of its own in brackets:
//
//   console_probe ask COUNT [DELAY_MS]   COUNT Y/N questions ("[answer 1]"), after
//                                        "ready" and a pause of DELAY_MS
//   console_probe edit TEXT COUNT        COUNT edit_line calls on one String
//                                        ("[edit 1 insert 0 \"text\"]")
//   console_probe find-window            find_console_window, then the title
//   console_probe page FILE              page_file on the console's size
//   console_probe page FILE ROWS COLUMNS page_text on that size
//   console_probe page-size              what console_page_size gives
#include "console/console_window.h"
#include "console/pager.h"
#include "console/prompts.h"
#include "core32/output.h"
#include "core32/string.h"
#include "system/whole_files.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

int number_argument(int argc, char** argv, int index, int fallback)
{
    return index < argc ? std::atoi(argv[index]) : fallback;
}

void ask(int count, int delay)
{
    print_line("ready");
    Sleep(delay);
    for (int i = 0; i < count; i++) {
        print_text("Continue? (Y/N) ");
        bool answer = ask_yes_no();
        print_format("[answer %d]\n", answer ? 1 : 0);
    }
}

void edit(const char* initial, int count)
{
    String text(initial);
    for (int i = 0; i < count; i++) {
        bool entered = edit_line(text);
        print_format("\n[edit %d insert %d \"%s\"]\n", entered ? 1 : 0, edit_overwrite_mode ? 0 : 1,
                     text.c_str());
    }
}

void page(int argc, char** argv)
{
    const char* path = argv[2];
    if (argc < 5) {
        print_line(page_file(path) ? "[page shown]" : "[page unreadable]");
        return;
    }
    String text;
    if (!read_file(path, text)) {
        print_line("[page unreadable]");
        return;
    }
    PageSize size{std::atoi(argv[3]), std::atoi(argv[4])};
    print_line(page_text(text.c_str(), size) ? "[page end]" : "[page stopped]");
}

} // namespace

int main(int argc, char** argv)
{
    const char* command = argc > 1 ? argv[1] : "";
    if (!std::strcmp(command, "ask")) {
        ask(number_argument(argc, argv, 2, 1), number_argument(argc, argv, 3, 0));
    } else if (!std::strcmp(command, "edit") && argc > 2) {
        edit(argv[2], number_argument(argc, argv, 3, 1));
    } else if (!std::strcmp(command, "find-window")) {
        char before[512], after[512];
        SetConsoleTitleA("probe title");
        if (GetConsoleTitleA(before, sizeof before) == 0)
            before[0] = 0;
        WindowHandle window = find_console_window();
        if (GetConsoleTitleA(after, sizeof after) == 0)
            after[0] = 0;
        print_format("[window %s title \"%s\" was \"%s\"]\n", window ? "found" : "null", after, before);
    } else if (!std::strcmp(command, "page") && argc > 2) {
        page(argc, argv);
    } else if (!std::strcmp(command, "page-size")) {
        PageSize size = console_page_size();
        print_format("[rows %d columns %d]\n", size.rows, size.columns);
    } else {
        print_line("unknown command");
        return 2;
    }
    return 0;
}
