#include "product/program_state.h"

bool automatic_mode = false;
WindowHandle console_window = nullptr;
bool at_line_start = false;

// Creation order of the global objects: the library start-up (priority 101),
// the registry module's key stack (102), the installed-file list (103,
// product/installed_files.cpp), then this one; destruction runs in reverse,
// so the formatting area outlives them all. (The shortcut list,
// installer/shortcut_list.cpp, needs no creation and is never destroyed.)
__attribute__((init_priority(105))) String product_name;
