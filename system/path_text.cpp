#include "system/path_text.h"

#include "core32/fatal.h"

#include <cstring>

namespace {

bool is_ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool has_drive(const char* path)
{
    return path && is_ascii_letter(path[0]) && path[1] == ':';
}

// The length of path without its trailing backslashes; 0 for a null path.
int length_without_trailing_backslashes(const char* path)
{
    int length = path ? static_cast<int>(std::strlen(path)) : 0;
    while (length > 0 && path[length - 1] == '\\')
        --length;
    return length;
}

} // namespace

int parent_part_length(const char* path, int length)
{
    int last_backslash = length - 1;
    while (last_backslash >= 0 && path[last_backslash] != '\\')
        --last_backslash;
    if (last_backslash < 0) {
        // The drive, or nothing.
        const void* colon = std::memchr(path, ':', static_cast<size_t>(length));
        return colon ? static_cast<int>(static_cast<const char*>(colon) - path) + 1 : 0;
    }
    if (last_backslash > 0 && path[last_backslash - 1] == ':')
        return last_backslash + 1; // a drive root keeps its backslash
    return last_backslash;
}

String join_path(const char* dir, const char* name)
{
    String joined(dir);
    if (name == nullptr || name[0] == 0)
        return joined;
    if (name[0] == '\\')
        joined.strip_last_char('\\');
    else if (!joined.is_empty() && !joined.ends_with_char(':') && !joined.ends_with_char('\\'))
        joined.append_char('\\');
    joined.append(name);
    return joined;
}

String parent_directory(const char* path)
{
    String parent(path);
    parent.truncate(parent_part_length(parent.c_str(), parent.length()));
    return parent;
}

bool remove_last_component(String& path)
{
    int last_backslash = path.rfind_char('\\', ALL_CHARS);
    if (last_backslash == 0 || (last_backslash < 0 && !path.contains_char(':')))
        return false;
    path.truncate(parent_part_length(path.c_str(), path.length()));
    return true;
}

bool split_path(const char* path, String& dir, String& name)
{
    String whole(path);
    int cut = whole.rfind_char('\\', ALL_CHARS) + 1;
    if (cut == 0 && whole.char_at(1) == ':')
        cut = 2;
    dir.assign(whole.c_str(), cut);
    name.assign(whole.c_str() + cut, whole.length() - cut);
    return cut > 0 || !name.is_empty();
}

bool add_default_extension(String& name, const char* ext)
{
    CHECK(ext != nullptr);
    // The search starts after the last backslash, so the dot in c:\v1.2\tool does not count as an
    // extension.
    int last_component = name.rfind_char('\\', ALL_CHARS) + 1;
    if (name.find_char('.', last_component) >= 0)
        return false;
    if (ext[0] != '.')
        name.append_char('.');
    name.append(ext);
    return true;
}

bool make_absolute_name(String& name, const char* dir)
{
    if (dir == nullptr || dir[0] == 0 || name.find_first_of("\\:", 0) >= 0)
        return false;
    name = join_path(dir, name.c_str());
    return true;
}

bool complete_path(String& path, const char* base)
{
    // A complete base has its drive in the first two characters and a backslash in the third; the
    // steps below that skip or copy two characters rely on this.
    if (!is_complete_path(base))
        return false;
    if (path.char_at(1) == ':') {
        if (path.char_at(2) == '\\')
            return false;
        // base's drive is dropped: the path's own drive stays.
        String rest(base + 2);
        rest.ensure_last_char('\\');
        path.insert(rest.c_str(), 2);
    } else if (path.starts_with_char('\\')) {
        path.insert(base, 0, 2);
    } else {
        String prefix(base);
        prefix.ensure_last_char('\\');
        path.insert(prefix.c_str(), 0);
    }
    return true;
}

bool is_complete_path(const char* path)
{
    // The tests stop at the terminator, so a short text is not read past its end.
    return path && path[0] != 0 && path[1] == ':' && path[2] == '\\';
}

bool same_path(const char* a, const char* b)
{
    int length = length_without_trailing_backslashes(a);
    return length == length_without_trailing_backslashes(b) && equal_no_case(a, b, length);
}

bool is_below_directory(const char* path, const char* directory)
{
    int length = length_without_trailing_backslashes(directory);
    // The directory, a backslash and at least one more character.
    return length > 0 && path != nullptr && std::strlen(path) > static_cast<size_t>(length) + 1 &&
           equal_no_case(path, directory, length) && path[length] == '\\';
}

char drive_letter(const char* path)
{
    return has_drive(path) ? to_upper(path[0]) : 0;
}

String drive_root(const char* path)
{
    String root;
    if (has_drive(path)) {
        root.assign(path, 2);
        root.append_char('\\');
    }
    return root;
}

namespace {

bool is_name_separator(char c)
{
    return c == '\\' || c == '/';
}

// A component of dots and blanks with two dots or more: Windows reads it as the
// parent folder once trailing dots and blanks are dropped.
bool is_parent_component(const char* begin, const char* end)
{
    int dots = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p == '.')
            ++dots;
        else if (*p != ' ')
            return false;
    }
    // A single dot names the folder itself and passes.
    return dots >= 2;
}

} // namespace

bool is_contained_name(const char* name)
{
    if (name == nullptr || name[0] == 0 || is_name_separator(name[0]))
        return false;
    const char* component = name;
    for (const char* p = name;; ++p) {
        // A colon is refused at any position, not just after a drive letter; in a file name it
        // would address an NTFS stream.
        if (*p == ':')
            return false;
        if (*p == 0 || is_name_separator(*p)) {
            // This runs at the terminator too, so the last component of a\.. is checked like the
            // others.
            if (is_parent_component(component, p))
                return false;
            if (*p == 0)
                return true;
            component = p + 1;
        }
    }
}

bool lies_inside(const char* path, const char* directory)
{
    return is_below_directory(path, directory) &&
           is_contained_name(path + length_without_trailing_backslashes(directory) + 1);
}
