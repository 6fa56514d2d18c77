// Prints what each link file named on the command line holds, one line per
// file: loaded (1 or 0), target, arguments, working directory, separated by |.
// The scenario tests read the shortcuts of an installation through it.
#include "link_reader.h"

#include <cstdio>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        LinkContents link = read_link(argv[i]);
        std::printf("%d|%s|%s|%s\n", link.loaded ? 1 : 0, link.target.c_str(), link.arguments.c_str(),
                    link.working_dir.c_str());
    }
    return 0;
}
