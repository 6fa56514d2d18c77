// quorvane's command line: the commands and their options, help and version,
// and every usage mistake answered in a sentence (with the closest command or
// option when one was misspelt). Exit status: 0 when all went well, 1 when the
// command failed, 2 for a usage mistake.
#pragma once

#include <iosfwd>

constexpr int USAGE_ERROR = 2;

// Runs quorvane with the arguments argv[1..argc-1]. terminal: err is a
// terminal, where a build shows its progress unless --quiet is given.
int run_quorvane(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool terminal);
