// Matching one file name against one component of a source pattern, byte by
// byte, the same on every system: "*" any run of bytes, "?" one byte, "[...]"
// one byte of a set ("[!...]" or "[^...]" one outside it; ranges "a-z" and the
// classes "[:alpha:]", "[:digit:]", ... inside), "\" takes the next byte as it
// is. A name's leading dot is matched only by a dot written in the pattern, so
// "*" passes hidden files over. A "[" without its closing "]" is itself.
#pragma once

#include <string>

bool name_matches(const std::string& pattern, const std::string& name);
