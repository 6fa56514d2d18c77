// The two things one run of the program can do.
#pragma once

#include "core32/string.h"

// Installs the archive appended to the program file named by argv0; install_dir
// is the directory given on the command line (empty for none).
[[noreturn]] void run_install_mode(const char* argv0, const String& install_dir);

// Removes the installed product named by product_name.
[[noreturn]] void run_uninstall_mode();
