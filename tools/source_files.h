// The files that a [[file]] source names: one file, or a pattern over a folder
// tree. Names taken from the file system become entry names, so they are
// checked here for what Windows cannot store.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// One file found for a source pattern.
struct SourceFile {
    std::string path;     // where it is read from
    std::string relative; // its path below the pattern's base folder, '/' between folders
    time_t modified = 0;  // as the file system had it when the file was found
    int64_t size = 0;
};

// The regular files that pattern matches, sorted by relative in byte order;
// false, with the reason in problem, when a folder cannot be read or a match
// is a link that leaves the tree or leads nowhere.
//
// The pattern is relative to folder unless it starts with '/'. Its leading
// components without a wildcard (* ? [) name the base folder; each further
// component matches one name (fnmatch; a leading dot only by a leading dot),
// and "**" as a whole component matches any number of folders, none included.
// A pattern that ends in "**" takes every file below. Links to files are read
// when their target lies inside the base folder; links to folders are not
// followed (their files are found under their own names); named pipes, sockets
// and devices are passed over. An empty result is no problem: the caller says
// that nothing matched.
//
// folders_read (may be null) receives every folder whose names were read: a
// file added there or taken away changes what the pattern matches.
bool expand_source_pattern(const std::string& folder, const std::string& pattern, std::vector<SourceFile>& files,
                           std::string& problem, std::vector<std::string>* folders_read = nullptr);

// "" when every character of a name from the file system can stand in a
// Windows file name; otherwise why not. A backslash is refused too: Windows
// would read it as a folder separator.
std::string windows_name_problem(const std::string& name);
