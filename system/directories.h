// Directories and single files on the disk. Nothing here prints: every failure
// is a false result, except for create_directory_tree_or_die, which ends the
// program. Paths are ANSI texts with backslashes; a null path is a missing one.
#pragma once

#include "core32/string.h"
#include "system/system_directories.h"
#include "system/whole_files.h"

// true for a directory that the process may make current. The current
// directory is the same afterwards.
bool directory_exists(const char* path);

// The drive of letter (as in c:\) exists.
bool drive_available(char letter);

// Creates path and every missing directory above it, outermost first. A
// trailing backslash is allowed. true when the directory exists afterwards.
bool create_directory_tree(const char* path);

// As create_directory_tree; a failure is the fatal error
// "Unable to create directory:\r\n" and the path.
void create_directory_tree_or_die(const char* path);

// Removes one empty directory; paths of 3 characters or fewer (c:\) are refused.
bool remove_directory(const char* path);

// true for an existing directory with nothing in it.
bool directory_is_empty(const char* path);
// Deletes the directory with everything in it, read-only files included. A
// failing entry does not stop the rest; the result is true only when all is
// gone. Refused, deleting nothing: drive roots (also written as c:\\ or c:\.),
// paths of 3 characters or fewer, and anything that starts with the Windows
// directory's name.
bool remove_directory_tree(const char* path);

// Deletes the file even when it is read-only, hidden or a system file.
bool delete_file(const char* path);

// Moves the file from into the place of to, replacing a file there; the move
// has reached the disk when it returns true. false leaves both as they were.
bool replace_file(const char* from, const char* to);

// file_exists: whole_files.h.

// A file (not a directory) of that name is there, also while another handle
// holds it so that it cannot be opened.
bool file_present(const char* path);

// short_path_name: system_directories.h.
