// quorvane: makes installers from a manifest, and lists, verifies and extracts them.
#include "tools/command_line.h"
#include "tools/host.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    host::prepare_console();
    std::vector<std::string> arguments = host::utf8_arguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    return run_quorvane(static_cast<int>(pointers.size()), pointers.data(), std::cout, std::cerr,
                        host::standard_error_is_terminal());
}
