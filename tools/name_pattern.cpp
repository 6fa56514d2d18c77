#include "tools/name_pattern.h"

#include <cctype>
#include <cstring>

namespace {

bool in_class(const std::string& name, unsigned char c)
{
    static const struct {
        const char* name;
        int (*test)(int);
    } classes[] = {
        {"alnum", std::isalnum}, {"alpha", std::isalpha}, {"blank", std::isblank}, {"cntrl", std::iscntrl},
        {"digit", std::isdigit}, {"graph", std::isgraph}, {"lower", std::islower}, {"print", std::isprint},
        {"punct", std::ispunct}, {"space", std::isspace}, {"upper", std::isupper}, {"xdigit", std::isxdigit},
    };
    for (const auto& entry : classes) {
        if (name == entry.name)
            return c < 0x80 && entry.test(c) != 0;
    }
    return false;
}

// Matches the set that starts at pattern[start] ('[') against c. Returns the
// index after its ']', or npos when the set is not closed (then '[' is literal).
size_t match_set(const std::string& pattern, size_t start, unsigned char c, bool& matched)
{
    size_t i = start + 1;
    bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negated)
        ++i;
    bool found = false;
    bool first = true;
    while (i < pattern.size()) {
        if (pattern[i] == ']' && !first) {
            matched = found != negated;
            return i + 1;
        }
        first = false;
        if (pattern.compare(i, 2, "[:") == 0) {
            size_t end = pattern.find(":]", i + 2);
            if (end != std::string::npos) {
                found = found || in_class(pattern.substr(i + 2, end - i - 2), c);
                i = end + 2;
                continue;
            }
        }
        unsigned char low = static_cast<unsigned char>(pattern[i]);
        if (low == '\\' && i + 1 < pattern.size())
            low = static_cast<unsigned char>(pattern[++i]);
        ++i;
        unsigned char high = low;
        if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
            high = static_cast<unsigned char>(pattern[i + 1]);
            if (high == '\\' && i + 2 < pattern.size())
                high = static_cast<unsigned char>(pattern[++i + 1]);
            i += 2;
        }
        found = found || (low <= c && c <= high);
    }
    return std::string::npos;
}

// Whether the single-byte token at pattern[p] takes c; next receives the index after it.
bool token_takes(const std::string& pattern, size_t p, unsigned char c, size_t& next)
{
    const char token = pattern[p];
    if (token == '?') {
        next = p + 1;
        return true;
    }
    if (token == '[') {
        bool matched = false;
        size_t after = match_set(pattern, p, c, matched);
        if (after == std::string::npos) {
            next = p + 1;
            return c == '[';
        }
        next = after;
        return matched;
    }
    unsigned char literal = static_cast<unsigned char>(token);
    if (token == '\\') {
        if (p + 1 == pattern.size())
            return false; // a trailing backslash escapes nothing and matches nothing
        literal = static_cast<unsigned char>(pattern[++p]);
    }
    next = p + 1;
    return literal == c;
}

// Greedy with a return to the last '*' only: every name byte is tried a bounded
// number of times, whatever the number of stars.
bool matches_whole(const std::string& pattern, const std::string& name)
{
    size_t p = 0, n = 0;
    size_t star = std::string::npos, star_name = 0;
    while (n < name.size()) {
        size_t next = 0;
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            star_name = n;
        } else if (p < pattern.size() && token_takes(pattern, p, static_cast<unsigned char>(name[n]), next)) {
            p = next;
            ++n;
        } else if (star != std::string::npos) {
            p = star;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool name_matches(const std::string& pattern, const std::string& name)
{
    // A leading dot only by a dot: neither a wildcard nor a set may take it.
    if (!name.empty() && name[0] == '.' && !(pattern.compare(0, 1, ".") == 0 || pattern.compare(0, 2, "\\.") == 0))
        return false;
    return matches_whole(pattern, name);
}
