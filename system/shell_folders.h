// The standard folders that the shell publishes in the registry. Each call
// reads the registry afresh; nothing is cached. A folder the registry does not
// name (missing value, value that is not text, key that cannot be opened) is an
// empty text, and nothing is printed: the callers decide what that means.
#pragma once

#include "core32/string.h"

// The value name in the key Shell Folders of the current user, below
// Software\Microsoft\Windows\CurrentVersion\Explorer. The key is created when
// it is missing (the folder then comes back empty).
String user_shell_folder(const char* name);
// The value name in the machine's Software\Microsoft\Windows\CurrentVersion,
// whose key is created as above when missing.
String windows_setting(const char* name);

// Shell Folders "Desktop", "Start Menu", "Startup" and "Fonts".
String desktop_folder();
String start_menu_folder();
String startup_folder();
String fonts_folder();
// CurrentVersion "ProgramFilesDir" and "CommonFilesDir".
String program_files_folder();
String common_files_folder();
// As program_files_folder and common_files_folder, for a path that must be
// completed: a folder the registry does not name is the fatal error "Unable
// to open registry key 'Microsoft\Windows\CurrentVersion'", since a path
// completed with nothing would name a folder of the current directory.
String program_files_folder_or_die();
String common_files_folder_or_die();
