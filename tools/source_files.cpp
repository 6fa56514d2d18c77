#include "tools/source_files.h"

#include "tools/host.h"
#include "tools/name_pattern.h"

#include <algorithm>
#include <cstring>
#include <system_error>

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

// The path with every link resolved, '/' between its folders; "" when it leads nowhere.
std::string real_path(const std::string& path)
{
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(host::fs_path(path), error);
    return error ? std::string() : real.generic_u8string();
}

bool is_folder(const std::string& path, bool follow_links)
{
    host::FileFacts facts;
    std::string problem;
    return host::file_facts(path, follow_links, facts, problem) && facts.kind == host::FileKind::folder;
}

// Walks the folders below the base, one pattern component per level.
class TreeWalk {
public:
    TreeWalk(std::vector<std::string> pattern, std::string real_base, std::vector<SourceFile>& files,
             std::vector<std::string>* folders_read)
        : pattern_(std::move(pattern)), real_base_(std::move(real_base)), files_(files), folders_read_(folders_read)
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
                std::string path = folder + "/" + name;
                if (name[0] != '.' && is_folder(path, false /*follow_links*/) &&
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
        if (pattern_[index] == "**")
            return walk(folder, relative, index);
        const bool last = index + 1 == pattern_.size();
        for (const std::string& name : names) {
            if (!name_matches(pattern_[index], name))
                continue;
            std::string path = folder + "/" + name;
            host::FileFacts info;
            std::string reason;
            if (!host::file_facts(path, false /*follow_links*/, info, reason)) {
                problem = "cannot read " + path + ": " + reason;
                return false;
            }
            if (info.kind == host::FileKind::folder) {
                if (!last && !walk(path, relative + name + "/", index + 1))
                    return false;
            } else if (last && info.kind == host::FileKind::link) {
                if (!take_link(path, relative + name))
                    return false;
            } else if (last && info.kind == host::FileKind::regular) {
                files_.push_back({path, relative + name, info.modified, info.size});
            }
        }
        return true;
    }

    // A link to a file inside the tree is read as that file; a link to a folder
    // inside it is passed over, since its files are found under their own
    // names. Whatever lies outside the tree is refused, not left out unseen.
    bool take_link(const std::string& path, const std::string& relative)
    {
        host::FileFacts target;
        std::string reason;
        std::string real = real_path(path);
        if (!host::file_facts(path, true /*follow_links*/, target, reason) || real.empty()) {
            problem = path + " is a link that leads nowhere";
            return false;
        }
        bool inside = real == real_base_ || real.compare(0, real_base_.size() + 1, real_base_ + "/") == 0;
        if (!inside) {
            problem = path + " is a link to " + real + ", outside " + real_base_ + "; name " +
                      (target.kind == host::FileKind::folder ? "that folder" : "that file") +
                      " in a [[file]] of its own to ship it";
            return false;
        }
        if (target.kind == host::FileKind::regular)
            files_.push_back({path, relative, target.modified, target.size});
        return true;
    }

    bool list(const std::string& folder, std::vector<std::string>& names)
    {
        if (folders_read_)
            folders_read_->push_back(folder);
        // Names in UTF-8, sorted by their bytes: the same order on every system.
        std::error_code error;
        std::filesystem::directory_iterator entries(host::fs_path(folder), error), end;
        for (; !error && entries != end; entries.increment(error))
            names.push_back(host::utf8_text(entries->path().filename()));
        if (error) {
            problem = "cannot read the folder " + folder + ": " + error.message();
            return false;
        }
        std::sort(names.begin(), names.end());
        return true;
    }

    std::vector<std::string> pattern_;
    std::string real_base_;
    std::vector<SourceFile>& files_;
    std::vector<std::string>* folders_read_;
};

} // namespace

bool expand_source_pattern(const std::string& folder, const std::string& pattern, std::vector<SourceFile>& files,
                           std::string& problem, std::vector<std::string>* folders_read)
{
    files.clear();
    std::vector<std::string> parts = components_of(pattern);
    const bool absolute = host::is_absolute_path(pattern);
    std::string base = absolute ? "" : folder;
    size_t first_wildcard = 0;
    while (first_wildcard < parts.size() && !has_wildcard(parts[first_wildcard])) {
        // An absolute pattern's first component is a drive ("C:") on Windows: no '/' before it.
        bool drive = absolute && first_wildcard == 0 && pattern[0] != '/';
        base += (drive ? "" : "/") + parts[first_wildcard++];
    }
    if (base.empty())
        base = "/";
    std::vector<std::string> rest(parts.begin() + static_cast<std::ptrdiff_t>(first_wildcard), parts.end());
    if (rest.empty())
        return true; // no wildcard: not a pattern
    if (rest.back() == "**")
        rest.push_back("*");
    if (!is_folder(base, true /*follow_links*/))
        return true; // nothing there to match
    TreeWalk walk(rest, real_path(base), files, folders_read);
    if (!walk.walk(base, "", 0)) {
        problem = walk.problem;
        return false;
    }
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
