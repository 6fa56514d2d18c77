// The archive appended to the running program: opening it, its stub and its data area.
#pragma once

#include "core32/buffer.h"

struct InstallState;

// Opens own_path, finds the archive through the trailer (in front of the
// certificate table of a signed file) and reads its header (taking the product
// name when none was given, and automatic mode when the header asks for it);
// leaves the file at the first byte of the data area. Every failure is fatal.
void open_archive(InstallState& state);

// The bare program in front of the archive (corrupt codes 30 and 40), with the
// PE header fields that signing sets cleared; the file position is left where it was.
Buffer read_stub(InstallState& state);

// Appends the stored data area to data_area: the program file up to the trailer, then
// Disk2.QVN, Disk3.QVN, ... beside the program, asking for each one that cannot
// be opened; Escape at that prompt aborts. Closes the archive file.
void load_data_area(InstallState& state);
