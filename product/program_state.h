// Program-wide state: each item exists once, starts zero, false or empty, and
// lives until the process ends.
#pragma once

#include "archive/name_rules.h"
#include "console/console_window.h"
#include "core32/collections.h"
#include "core32/string.h"

constexpr double program_version = 2.5;

extern bool automatic_mode;
extern WindowHandle console_window;
extern bool at_line_start;

// The product this run installs or removes (/n:, /u: or the archive's name):
// a global object, created after the library start-up, the installed-file
// list (product/installed_files.h) and the shortcut list of the installation
// (installer/shortcut_request.h).
extern String product_name;
