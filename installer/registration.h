// Making the installed product known to the system and preparing its removal,
// then the report, the last key and the end of the program.
#pragma once

struct InstallState;

// Shared-file counts, shortcuts, the product's registry key, the uninstall
// values, Uninstall.DAT, the post-installation and exit batches and the final
// report. Nothing here is fatal: failures go to the problems text. Ends the
// process.
[[noreturn]] void register_installation(InstallState& state);
