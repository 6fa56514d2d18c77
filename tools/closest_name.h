// "Did you mean ...": the valid name closest to a misspelt one, for the command
// line and the manifest alike.
#pragma once

#include <string>
#include <vector>

// The name of names nearest to word (letters added, dropped, changed or two
// neighbours swapped; case does not count), or "" when none is near enough to
// be what was meant: at most a third of the word's letters may differ (at
// least one, at most three, never all of them).
std::string closest_name(const std::string& word, const std::vector<std::string>& names);

// " (did you mean \"name\"?)" for the closest name, or "" when there is none.
std::string did_you_mean(const std::string& word, const std::vector<std::string>& names);
