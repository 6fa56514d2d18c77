/*
 * Renders the inputs of a build as a make rule with a single target, one input to a continued
 * line, and writes it to disk.
 */
#include "tools/depfile.h"

#include "tools/build_error.h"
#include "tools/host.h"

#include <cerrno>
#include <fstream>
#include <set>
#include <system_error>

namespace {

std::string absolute_generic(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(host::fs_path(path), error);
    return (error ? host::fs_path(path) : absolute).lexically_normal().generic_u8string();
}

std::string escaped(const std::string& path)
{
    std::string text;
    for (char c : path) {
        if (c == ' ' || c == '#')
            text += '\\';
        // A dollar sign is doubled, so a$b becomes a$$b, while a space gets a backslash.
        if (c == '$')
            text += '$';
        text += c;
    }
    return text;
}

} // namespace

std::string depfile_text(const std::string& output, const std::vector<std::string>& inputs)
{
    std::string text = escaped(absolute_generic(output)) + ":";
    std::set<std::string> listed;
    for (const std::string& input : inputs) {
        std::string path = absolute_generic(input);
        // Paths are compared after normalizing, so src/../a.txt and a.txt count as one input.
        if (listed.insert(path).second)
            text += " \\\n  " + escaped(path);
    }
    return text + "\n";
}

void write_depfile(const std::string& path, const std::string& text)
{
    errno = 0;
    std::ofstream out(host::fs_path(path), std::ios::binary | std::ios::trunc);
    if (out)
        out << text;
    // Closing flushes the buffered text, so a full disk is noticed by the check below instead of
    // being lost in the destructor.
    if (out)
        out.close();
    if (!out)
        throw BuildError("cannot write the dependency file " + path + ": " +
                         (errno ? host::last_error_text() : "it cannot be written"));
}
