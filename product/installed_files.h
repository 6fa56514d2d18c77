// The list of files that the installer made in the installation directory
// and the shortcuts it created, kept for the uninstaller as Uninstall.DAT:
// one path per line, each ended by CR LF, in the order of recording. The list
// has no length limit: a product of any number of files is recorded whole.
#pragma once

#include <cstddef>

class String;

// Appends path and CR LF to the list; a null or empty path is ignored.
void record_installed_path(const char* path);

// The list's text (every recorded path and its CR LF), and its length in bytes.
const char* installed_file_list_text();
size_t installed_file_list_length();
// Empties the list and gives its memory back.
void clear_installed_file_list();

// Writes the list byte for byte to Uninstall.DAT in directory; an empty list
// deletes that file instead (true whatever the deletion gives). false when
// the file cannot be created or not every byte reaches the disk; an earlier
// Uninstall.DAT then stays as it was.
bool save_installed_file_list(const char* directory);

// What the removal of files and folders prints and reports, shared by the
// uninstaller, the batch runs and the list itself.

// Deletes the file; true when it is gone, now or before. false for a file
// that stays (someone holds it).
bool delete_file_if_present(const char* path);

// Prints "Deleted", the path and a line end; in pieces, never formatted: a
// path may be longer than a formatted text.
void print_deleted(const char* path);

// A file that should have gone stays (someone holds it): a problem.
void report_file_kept(const char* path, String& problems);

// A folder that should have gone stays although nothing is in it (someone
// holds it): a problem; true when it was reported. A folder that holds
// something else stays by right.
bool report_empty_folder_kept(const String& folder, String& problems);

// The uninstall step: deletes each file listed in directory's Uninstall.DAT
// (any line end is read; empty lines and missing files are passed over, read-
// only files deleted), printing "Deleted" with each path. The file is read in
// pieces, whatever its size. A file that cannot be deleted adds
// "Unable to delete" with its path to problems and stays listed: the file is
// rewritten with exactly those paths (CR LF), or deleted when none is left.
// Once a listed file is gone, its folders below directory are removed while
// they are empty. Install.LOG is deleted. The list is empty before and after.
// directory must be a complete path (the caller checks it).
void remove_installed_files(const char* directory, String& problems);
