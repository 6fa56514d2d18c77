// Reading what the archive holds: the stub, the data area and every entry.
#pragma once

struct InstallState;

// Loads and decodes the data area and reads every file entry, printing the
// phase lines; every corrupt part is fatal. The storing of the files follows it.
void read_archive_contents(InstallState& state);
