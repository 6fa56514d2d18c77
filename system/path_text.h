// Path texts: pure string work on backslash-separated Windows paths; nothing
// here touches the file system. A drive is a letter and a colon. A null text
// is taken as an empty one wherever a path or a directory is expected.
//
// The parent part of a path ends before its last backslash, except that a
// backslash right after a colon stays with it, so a drive root keeps its
// backslash (the parent of c:\a is c:\). A path without a backslash has its
// drive (up to and including the first colon) as its parent part, or nothing.
#pragma once

#include "core32/string.h"

// dir and name with one backslash between them: a name that starts with a
// backslash drops one trailing backslash of dir; no backslash is added after
// an empty dir or one that ends in a colon or a backslash. An empty name gives dir.
String join_path(const char* dir, const char* name);

// The parent part of path: c:\a\b gives c:\a, c:\a and c:\ give c:\, c:a gives
// c:, \a and a name without backslash or colon give an empty text.
String parent_directory(const char* path);

// The number of the first length characters of path that make its parent
// part, as parent_directory cuts it.
int parent_part_length(const char* path, int length);

// Cuts path to its parent part. false, path unchanged, when its only backslash
// is its first character or when it has neither a backslash nor a colon.
bool remove_last_component(String& path);

// dir gets everything up to and including the last backslash (or the drive of
// a path such as c:name), name the rest. Without either, dir is empty and name
// is the whole path; false then when the name is empty.
bool split_path(const char* path, String& dir, String& name);

// Appends ext (with a dot unless ext starts with one) when the last component
// of name has no dot; false when name already has an extension.
bool add_default_extension(String& name, const char* ext);

// Puts dir in front of a bare name (one without backslash and colon); an empty
// name becomes dir. false, name unchanged, for an empty dir or a name that is
// not bare.
bool make_absolute_name(String& name, const char* dir);

// Completes a path that lacks a drive or a root from base, a complete path:
// d:work gets base without its drive after the colon (d:\Apps\work for base
// c:\Apps), \work gets base's drive (c:\work), work gets all of base
// (c:\Apps\work; an empty path gives c:\Apps\). false, path unchanged, when
// base is not complete or the path is complete already.
bool complete_path(String& path, const char* base);

// The second and third characters are a colon and a backslash, as in c:\work.
bool is_complete_path(const char* path);

// Equal without regard to ASCII letter case once every trailing backslash is
// gone: c:\Work\ and C:\WORK are the same.
bool same_path(const char* a, const char* b);

// path names something below directory (not directory itself): it starts
// with directory, compared without regard to ASCII letter case, followed by a
// backslash and at least one more character. A trailing backslash of
// directory makes no difference; an empty directory contains nothing.
bool is_below_directory(const char* path, const char* directory);

// true when a name stays inside the folder it is joined to: not empty, no drive
// or colon, not absolute, no ".." component (with \ or / as separator).
bool is_contained_name(const char* name);

// path is below directory (is_below_directory) and what follows the directory
// is a contained name: c:\App\..\Other\x is not inside c:\App.
bool lies_inside(const char* path, const char* directory);

// The drive letter in upper case, 0 when path does not start with a letter and a colon.
char drive_letter(const char* path);

// The drive with a backslash (c: gives c:\, the case kept); empty without a drive.
String drive_root(const char* path);
