// Reading a shell link file back through the shell's link object, for the
// tests that check the shortcuts made by the program.
#pragma once

#include <string>

struct LinkContents {
    bool loaded = false;
    std::string target;
    std::string arguments;
    std::string working_dir;
    std::string icon;
    int icon_index = -1;
};

// The settings of the link file at path; loaded is false when it cannot be read.
LinkContents read_link(const std::string& path);
