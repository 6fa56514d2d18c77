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
