// Running a product's batch script in the program's console.
#pragma once

#include "core32/string.h"

// Writes the script as ZMITBF.BAT into directory (without its PAUSE lines in
// automatic mode), runs it there with %1 the directory, %2 argument and %3 the
// directory's drive (C:), waits for it to end, deletes the file and prints one
// empty line. An empty script does nothing and gives true. false when the
// file cannot be written (then nothing else happens), the batch cannot be
// started, or its file cannot be deleted afterwards; what the batch does
// inside is not looked at.
bool run_batch(const char* directory, const char* argument, const String& script);
