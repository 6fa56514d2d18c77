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

// The uninstall step: deletes each file listed in directory's Uninstall.DAT
// (any line end is read; empty lines and missing files are passed over, read-
// only files deleted), printing "Deleted" with each path. A file that cannot
// be deleted adds "Unable to delete" with its path to problems and stays
// listed: the file is rewritten with exactly those paths (CR LF), or deleted
// when none is left. Once a listed file is gone, its folders below directory
// are removed while they are empty. Install.LOG is deleted. The list is empty
// before and after.
void remove_installed_files(const char* directory, String& problems);
