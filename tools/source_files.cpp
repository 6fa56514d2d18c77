/*
 * Expands a path pattern into the files it matches. The leading components without a wildcard
 * become the base folder; the rest are matched by a recursive walk that adds to the caller's list,
 * which is then sorted by relative path and rid of duplicates. A folder that cannot be read, or a
 * link that leads nowhere or out of the base, stops the walk and is reported, while a pattern that
 * matches nothing succeeds with an empty list. A separate check tells whether a name holds
 * characters that Windows refuses.
 */
#include "tools/source_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace {

bool has_wildcard(const std::string& component)
{
    return component.find_first_of("*?[") != std::string::npos;
}

// Both "/a//./b" and "a/b" give a and b: the leading slash is lost here, so the caller must look
// for it in the pattern itself.
std::vector<std::string> components_of(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        // Without a further slash find gives npos, which min turns into the end of the path; start
        // then passes the end and the loop stops.
        size_t slash = std::min(path.find('/', start), path.size());
        std::string part = path.substr(start, slash - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = slash + 1;
    }
    return parts;
}

// The path with its links resolved, or an empty string when that fails.
std::string real_path(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Walks the folders below the base, one pattern component per level.
class TreeWalk {
public:
    TreeWalk(std::vector<std::string> pattern, std::string real_base, std::vector<SourceFile>& files)
        : pattern_(std::move(pattern)), real_base_(std::move(real_base)), files_(files)
    {
    }

    // Matches pattern_[index...] below folder (relative: its path below the base, "" or ending in '/').
    bool walk(const std::string& folder, const std::string& relative, size_t index)
    {
        std::vector<std::string> names;
        if (!list(folder, names))
            return false;
        if (pattern_[index] == "**") {
            // None of the folders, or one more of them with "**" still to match.
            if (!walk_names(folder, relative, names, index + 1))
                return false;
            for (const std::string& name : names) {
                struct stat info {};
                std::string path = folder + "/" + name;
                // "**" does not enter folders whose names begin with a dot. lstat does not follow
                // links, so a link back to a parent folder cannot make the walk endless.
                if (name[0] != '.' && lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
                    !walk(path, relative + name + "/", index))
                    return false;
            }
            return true;
        }
        return walk_names(folder, relative, names, index);
    }

    std::string problem;

private:
    // Matches pattern_[index] against the names of folder, then goes on below.
    bool walk_names(const std::string& folder, const std::string& relative, const std::vector<std::string>& names,
                    size_t index)
    {
        // For a second "**" right after the first: walk handles it in the same folder, and since
        // index has moved on the recursion ends.
        if (pattern_[index] == "**")
            return walk(folder, relative, index);
        const bool last = index + 1 == pattern_.size();
        for (const std::string& name : names) {
            // FNM_PERIOD makes a leading dot match only a dot written in the pattern: "*" passes
            // over ".git", ".*" finds it.
            if (fnmatch(pattern_[index].c_str(), name.c_str(), FNM_PERIOD) != 0)
                continue;
            std::string path = folder + "/" + name;
            struct stat info {};
            if (lstat(path.c_str(), &info) != 0) {
                problem = "cannot read " + path + ": " + std::strerror(errno);
                return false;
            }
            if (S_ISDIR(info.st_mode)) {
                if (!last && !walk(path, relative + name + "/", index + 1))
                    return false;
            } else if (last && S_ISLNK(info.st_mode)) {
                if (!take_link(path, relative + name))
                    return false;
            } else if (last && S_ISREG(info.st_mode)) {
                files_.push_back({path, relative + name, info.st_mtime, static_cast<int64_t>(info.st_size)});
            }
        }
        return true;
    }

    // A link to a file inside the tree is read as that file; a link to a folder
    // inside it is passed over, since its files are found under their own
    // names. Whatever lies outside the tree is refused, not left out unseen.
    bool take_link(const std::string& path, const std::string& relative)
    {
        struct stat target {};
        std::string real = real_path(path);
        if (stat(path.c_str(), &target) != 0 || real.empty()) {
            problem = path + " is a link that leads nowhere";
            return false;
        }
        // The slash at the end matters: with the base "/src/app", the first 9 characters of
        // "/src/app2/x" are "/src/app2" and not "/src/app/", so that file is outside.
        bool inside = real == real_base_ || real.compare(0, real_base_.size() + 1, real_base_ + "/") == 0;
        if (!inside) {
            problem = path + " is a link to " + real + ", outside " + real_base_ + "; name " +
                      (S_ISDIR(target.st_mode) ? "that folder" : "that file") + " in a [[file]] of its own to ship it";
            return false;
        }
        // The file keeps the link's own path and name but gets the time and size of its target,
        // whose content a read through the link gives.
        if (S_ISREG(target.st_mode))
            files_.push_back({path, relative, target.st_mtime, static_cast<int64_t>(target.st_size)});
        return true;
    }

    // Reads all names and closes the folder before the walk goes deeper, so nested folders do not
    // each hold a descriptor. Names with a leading dot stay in; the matching decides about them.
    bool list(const std::string& folder, std::vector<std::string>& names)
    {
        DIR* directory = opendir(folder.c_str());
        if (!directory) {
            problem = "cannot read the folder " + folder + ": " + std::strerror(errno);
            return false;
        }
        while (const dirent* entry = readdir(directory)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(directory);
        // readdir promises no order; sorted, the walk meets the same names, and so the same first
        // problem, each time.
        std::sort(names.begin(), names.end());
        return true;
    }

    std::vector<std::string> pattern_;
    std::string real_base_;
    std::vector<SourceFile>& files_;
};

} // namespace

bool expand_source_pattern(const std::string& folder, const std::string& pattern, std::vector<SourceFile>& files,
                           std::string& problem)
{
    files.clear();
    std::vector<std::string> parts = components_of(pattern);
    // An absolute pattern does not use folder at all.
    std::string base = pattern[0] == '/' ? "" : folder;
    size_t first_wildcard = 0;
    while (first_wildcard < parts.size() && !has_wildcard(parts[first_wildcard]))
        base += "/" + parts[first_wildcard++];
    if (base.empty())
        base = "/";
    std::vector<std::string> rest(parts.begin() + static_cast<std::ptrdiff_t>(first_wildcard), parts.end());
    if (rest.empty())
        return true; // no wildcard: not a pattern
    if (rest.back() == "**")
        rest.push_back("*");
    struct stat info {};
    if (stat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return true; // nothing there to match
    TreeWalk walk(rest, real_path(base), files);
    if (!walk.walk(base, "", 0)) {
        problem = walk.problem;
        return false;
    }
    // Sorting must come first, because unique drops only equal neighbours.
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.relative < b.relative; });
    // "**/**" can reach one file twice.
    files.erase(std::unique(files.begin(), files.end(),
                            [](const SourceFile& a, const SourceFile& b) { return a.relative == b.relative; }),
                files.end());
    return true;
}

std::string windows_name_problem(const std::string& name)
{
    for (char c : name) {
        // strchr also finds the zero that ends its string, so a zero byte is excluded here and
        // falls to the control character test below.
        if (std::strchr("\\:*?\"<>|", c) && c != '\0')
            return std::string("holds \"") + c + "\", which a Windows file name cannot hold";
        // Where char is signed, the bytes of a UTF-8 character are negative; without the cast they
        // would count as control characters.
        if (static_cast<unsigned char>(c) < 0x20)
            return "holds a control character, which a Windows file name cannot hold";
    }
    return "";
}
