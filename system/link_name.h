// Names of shell link files: pure string work, no file system.
#pragma once

#include "core32/string.h"

// The ending that marks a shell link file.
inline constexpr char LINK_SUFFIX[] = ".LNK";

// Appends ".LNK" when ".lnk" occurs nowhere in path, in any letter case. A
// folder such as c:\Old.lnk\ also counts, so c:\Old.lnk\Tool stays as it is.
void add_link_suffix(String& path);
