// Program-wide state: each item exists once, starts zero, false or empty, and
// lives until the process ends.
#pragma once

#include "archive/name_rules.h"
#include "console/console_window.h"
#include "core32/collections.h"
#include "core32/string.h"
#include "installer/shortcut_request.h"

constexpr double program_version = 2.5;


extern bool automatic_mode;
extern WindowHandle console_window;
extern bool at_line_start;

// Global objects, created in this order after the library start-up and the
// installed-file list (uninstaller/installed_files.h).
extern List<ShortcutRequest> shortcut_list;
extern String product_name;
