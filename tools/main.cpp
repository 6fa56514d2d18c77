// quorvane: makes installers from a manifest, and lists, verifies and extracts them.
#include "tools/command_line.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    return run_quorvane(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
