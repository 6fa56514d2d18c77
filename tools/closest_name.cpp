/*
 * Finds the name nearest to a misspelt word by edit distance and words it as a hint. closest_name
 * measures the candidates with edit_distance and keeps the nearest within a limit set by the
 * word's length.
 */
#include "tools/closest_name.h"

#include <algorithm>
#include <cctype>

namespace {

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The optimal string alignment distance: insertions, deletions, substitutions
// and transpositions of neighbours each count one.
size_t edit_distance(const std::string& a, const std::string& b)
{
    // d[i][j] is the distance between the first i letters of a and the first j of b. "ab" to "ba"
    // costs 1 through the swap case.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

} // namespace

std::string closest_name(const std::string& word, const std::vector<std::string>& names)
{
    // Two letters allow 1 change, seven allow 2, nine or more allow 3; a single letter is cut to 0
    // below.
    size_t allowed = std::clamp<size_t>(word.size() / 3, 1, 3);
    if (allowed >= word.size())
        allowed = word.empty() ? 0 : word.size() - 1; // never a name that shares nothing with the word
    std::string best;
    size_t best_distance = allowed + 1;
    for (const std::string& name : names) {
        size_t distance = edit_distance(word, name);
        // Strictly less, so the earlier of two equally near names wins.
        if (distance < best_distance) {
            best = name;
            best_distance = distance;
        }
    }
    return best;
}

std::string did_you_mean(const std::string& word, const std::vector<std::string>& names)
{
    std::string name = closest_name(word, names);
    return name.empty() ? "" : " (did you mean \"" + name + "\"?)";
}
