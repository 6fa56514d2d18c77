// Opening the archive appended to the running program.
#pragma once

struct InstallState;

// Opens own_path, finds the archive through the trailer and reads its header;
// leaves the file at the first byte of the data area. Every failure is fatal.
void open_archive(InstallState& state);
