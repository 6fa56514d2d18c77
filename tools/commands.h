// The builder's subcommands. Each returns the process exit status (0 when all
// went well) and writes its report to out, its problems to err.
#pragma once

#include <iosfwd>
#include <string>

struct BuildArguments {
    std::string manifest;
    std::string output = "setup.exe";
    std::string arch = "i686";
    std::string stub; // empty: the stub shipped beside the builder for arch
    int level = 0;    // the compression level; 0 keeps the manifest's
    std::string depfile; // where to write the inputs of the build for make and Ninja; "" for nowhere
    bool show_progress = false; // a progress line on err (the caller knows it is a terminal)
    bool quiet = false;         // no "wrote" lines: only warnings and errors
};

int command_build(const BuildArguments& arguments, std::ostream& out, std::ostream& err);
int command_list(const std::string& file, std::ostream& out, std::ostream& err);
int command_verify(const std::string& file, std::ostream& out, std::ostream& err);
// Writes every entry below folder: normal and startup files at their names,
// shared files below shared/, fonts below fonts/. Nothing is written unless the
// whole archive reads without a fault.
int command_extract(const std::string& file, const std::string& folder, std::ostream& out, std::ostream& err);
