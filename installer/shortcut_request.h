// The shortcuts that one stored file asks for.
#pragma once

#include "core32/collections.h"
#include "core32/string.h"

struct ShortcutRequest {
    bool desktop = false;
    bool start_menu = false;
    bool startup = false;
    String target; // the stored file's full path
    String label;  // the name of each of its shortcuts
};

// The requests of the files stored so far, in archive order; registration
// makes them once every file is stored. A global object of the program,
// never destroyed.
extern List<ShortcutRequest>& shortcut_list;
