// Program-wide state: each item exists once, starts zero, false or empty, and
// lives until the process ends.
#pragma once

#include "console/console_window.h"
#include "core32/collections.h"
#include "core32/string.h"
#include "installer/shortcut_request.h"

constexpr double program_version = 2.5;

constexpr const char UNINSTALLER_NAME[] = "Uninstall.EXE";
constexpr const char INSTALL_LOG_NAME[] = "Install.LOG";
constexpr const char INSTALLED_LIST_NAME[] = "Uninstall.DAT";

extern bool automatic_mode;
extern WindowHandle console_window;
extern bool at_line_start;

// Global objects, created in this order after the library start-up and the
// installed-file list (uninstaller/installed_files.h).
extern List<ShortcutRequest> shortcut_list;
extern String product_name;
