// Shell link files (shortcuts), written through the shell's link object. A
// link holds its target, the target's first icon as its icon and, when they
// are given, arguments and a working directory; nothing else. Nothing here
// prints: every failure is a false result and the callers compose messages.
// COM is initialised for each single shortcut and released again before the
// call returns.
#pragma once

#include "core32/string.h"
#include "system/link_name.h"

// Writes the link file link_path to target. arguments and working_dir are set
// when not null (an empty text counts as given). Once the link object stands,
// link_path gets its ".LNK" suffix (add_link_suffix) in place and the folders
// above it are created; callers use the updated text. false when COM, the link
// object or any of its settings fails, when the path does not fit the system's
// 259 characters, or when saving does not answer S_OK. target must not be null.
bool create_shortcut(String& link_path, const char* target, const char* arguments,
                     const char* working_dir);

// create_shortcut of name joined to desktop_folder(). Without a Desktop value
// nothing is created and the result is false: the link would otherwise land in
// the current directory. When out_path is not null it receives the link path
// as create_shortcut left it (name alone without the folder), whether or not
// the creation succeeded.
bool create_desktop_shortcut(const char* name, const char* target, const char* arguments,
                             const char* working_dir, String* out_path);

// The same below start_menu_folder(). name may hold subfolders (Programs\Maker\Tool);
// the missing ones are created.
bool create_start_menu_shortcut(const char* name, const char* target, const char* arguments,
                                const char* working_dir, String* out_path);
