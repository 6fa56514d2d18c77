// The list of files that the installer made in the installation directory
// and the shortcuts it created, kept for the uninstaller as Uninstall.DAT:
// one path per line, each ended by CR LF, in the order of recording.
#pragma once

#include "core32/string.h"

// The list, empty at the start of the program.
extern String installed_file_list;

// Appends path and CR LF to the list; a null or empty path is ignored.
void record_installed_path(const char* path);

// Writes the list byte for byte to Uninstall.DAT in directory; an empty list
// deletes that file instead (true whatever the deletion gives). false when
// the file cannot be created or not every byte reaches it.
bool save_installed_file_list(const char* directory);
