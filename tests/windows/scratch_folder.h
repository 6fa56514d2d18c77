// Fresh folders for tests that work on real files, made and removed directly
// through the system so that the code under test is not used to clean up after itself.
#pragma once

#include <string>

// A new empty folder below the system's temporary directory, named after the
// prefix; an empty text (and a test failure) when none could be made.
std::string create_scratch_folder(const std::string& prefix);

// Deletes a tree with everything in it, read-only files included.
void raw_remove_tree(const std::string& path);

// The file's bytes, read directly (also while other handles hold it);
// "(missing)" when it cannot be opened.
std::string raw_file_text(const std::string& path);

// Something (a file or a directory) of that name is there.
bool raw_exists(const std::string& path);

// Creates or replaces the file with the bytes, then gives it the attributes
// (none: left as created); its folder must exist.
void raw_write(const std::string& path, const std::string& bytes, unsigned long attributes = 0);
