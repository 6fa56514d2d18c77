#include "tools/build_installer.h"

#include "archive/archive_header.h"
#include "archive/file_entry.h"
#include "archive/name_rules.h"
#include "tools/build_error.h"
#include "tools/local_time.h"
#include "tools/name_messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <glob.h>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string base_name(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stem(const std::string& name)
{
    size_t separator = name.find_last_of("\\/");
    std::string last = separator == std::string::npos ? name : name.substr(separator + 1);
    size_t dot = last.rfind('.');
    return dot == std::string::npos || dot == 0 ? last : last.substr(0, dot);
}

std::string with_backslashes(std::string name)
{
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

std::string upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The pattern's characters that glob() would read as its own, escaped.
std::string glob_escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string item_message(const Manifest& manifest, const FileItem& item, const std::string& key,
                         const std::string& message)
{
    return manifest_message(manifest.path, item.line, "file[" + std::to_string(item.index) + "]." + key, message);
}

// The regular files that a glob matches, sorted by their bytes.
std::vector<std::string> expand_glob(const Manifest& manifest, const FileItem& item)
{
    std::string pattern = item.source[0] == '/' ? item.source : glob_escaped(manifest.folder) + "/" + item.source;
    glob_t found{};
    int status = glob(pattern.c_str(), 0, nullptr, &found);
    std::vector<std::string> files;
    if (status == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            struct stat info {};
            if (stat(found.gl_pathv[i], &info) == 0 && S_ISREG(info.st_mode))
                files.emplace_back(found.gl_pathv[i]);
        }
    }
    globfree(&found);
    if (status != 0 && status != GLOB_NOMATCH)
        throw BuildError(item_message(manifest, item, "source", "cannot search for \"" + item.source + "\""));
    if (files.empty())
        throw BuildError(item_message(manifest, item, "source", "\"" + item.source + "\" matches no file"));
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

Bytes read_file_bytes(const std::string& path, const std::string& what)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw BuildError(what + ": cannot read " + path + ": " + std::strerror(errno));
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw BuildError(what + ": cannot read " + path);
    return bytes;
}

std::vector<EntryRecord> collect_entries(const Manifest& manifest, FileDate& newest, Progress progress)
{
    std::vector<EntryRecord> entries;
    std::map<std::string, std::string> destinations; // upper-cased name -> where it came from
    newest = FileDate();
    for (const FileItem& item : manifest.files) {
        std::vector<std::string> sources;
        if (item.is_glob) {
            sources = expand_glob(manifest, item);
            if (item.label_given && sources.size() > 1)
                throw BuildError(item_message(manifest, item, "label",
                                              "one label for a glob that matches " + std::to_string(sources.size()) +
                                                  " files; give each file its own [[file]]"));
        } else {
            std::string path = item.source[0] == '/' ? item.source : manifest.folder + "/" + item.source;
            struct stat info {};
            if (stat(path.c_str(), &info) != 0)
                throw BuildError(item_message(manifest, item, "source", "\"" + item.source + "\" does not exist"));
            if (!S_ISREG(info.st_mode))
                throw BuildError(item_message(manifest, item, "source", "\"" + item.source + "\" is not a file"));
            sources.push_back(path);
        }

        for (const std::string& source : sources) {
            if (progress) {
                std::string text = "reading " + source;
                progress(text.c_str());
            }
            EntryRecord entry;
            if (item.is_glob)
                entry.name = item.destination.empty() ? base_name(source)
                                                      : with_backslashes(item.destination) + "\\" + base_name(source);
            else
                entry.name = item.destination_given ? with_backslashes(item.destination) : base_name(source);
            // The name and the label are made here from the source's name, so the
            // setup program's rules are applied to what will be stored.
            const char* name_key = item.destination_given ? "destination" : "source";
            NameFault fault = entry_name_fault(entry.name.c_str(), item.type);
            if (fault != NameFault::none)
                throw BuildError(item_message(manifest, item, name_key,
                                              name_fault_message("unsafe destination", entry.name, fault)));
            entry.type = item.type;
            entry.attributes = item.attributes;
            if (item.label_given) {
                entry.label = item.label; // checked when the manifest was read
            } else if (item.attributes != 0 || item.type == ENTRY_FONT) {
                entry.label = stem(entry.name);
                fault = entry_label_fault(entry.label.c_str(), entry.type, entry.attributes);
                if (fault != NameFault::none)
                    throw BuildError(item_message(
                        manifest, item, name_key,
                        name_fault_message("unsafe label taken from the file name", entry.label, fault) +
                            "; give the file a label"));
            }

            struct stat info {};
            if (stat(source.c_str(), &info) != 0)
                throw BuildError(item_message(manifest, item, "source", "cannot read " + source));
            FileDate modified = file_date_from_time(info.st_mtime, false /*utc*/);
            if (newest.less_than(modified))
                newest = modified;
            switch (item.date_choice) {
            case DateChoice::source: entry.date = modified; break;
            case DateChoice::fixed: entry.date = item.fixed_date; break;
            case DateChoice::none: break;
            }

            std::string where = manifest.path + ":" + std::to_string(item.line);
            std::string folder = item.type == ENTRY_SHARED ? "shared " : item.type == ENTRY_FONT ? "font " : "";
            std::string key = folder + upper(entry.name);
            auto [previous, inserted] = destinations.emplace(key, where);
            if (!inserted)
                throw BuildError(item_message(manifest, item, item.destination_given ? "destination" : "source",
                                              "\"" + entry.name + "\" is already installed by the entry at " +
                                                  previous->second));
            entry.content = read_file_bytes(source, item_message(manifest, item, "source", "\"" + item.source + "\""));
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

FileDate choose_archive_date(const Manifest& manifest, const FileDate& newest)
{
    if (manifest.archive_date_given)
        return manifest.header.archive_date;
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        errno = 0;
        long long seconds = std::strtoll(epoch, &end, 10);
        if (!*epoch || *end || errno || seconds < 0)
            throw BuildError(std::string("SOURCE_DATE_EPOCH is not a number of seconds: \"") + epoch + "\"");
        FileDate date = file_date_from_time(static_cast<time_t>(seconds), true /*utc*/);
        if (!date.is_valid())
            throw BuildError(std::string("SOURCE_DATE_EPOCH gives no usable date: \"") + epoch + "\"");
        return date;
    }
    return newest;
}

ArchiveImage build_installer(const Manifest& manifest, const Bytes& stub, Progress progress)
{
    FileDate newest;
    std::vector<EntryRecord> entries = collect_entries(manifest, newest, progress);
    HeaderRecord header = manifest.header;
    header.archive_date = choose_archive_date(manifest, newest);
    return write_archive(stub, header, std::move(entries), manifest.options, progress);
}

std::vector<std::string> write_image(const ArchiveImage& image, const std::string& output)
{
    std::string folder = output.find('/') == std::string::npos ? "." : output.substr(0, output.rfind('/'));
    if (folder.empty())
        folder = "/";
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        mkdir(folder.substr(0, slash).c_str(), 0777);
    mkdir(folder.c_str(), 0777); // a folder that cannot be made shows when the file is written
    std::vector<std::string> paths;
    for (size_t i = 0; i < image.files.size(); ++i)
        paths.push_back(i == 0 ? output : folder + "/" + disk_file_name(i));
    for (size_t i = 0; i < image.files.size(); ++i) {
        std::string temporary = paths[i] + ".part";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (out)
                out.write(reinterpret_cast<const char*>(image.files[i].data()),
                          static_cast<std::streamsize>(image.files[i].size()));
            if (out)
                out.close();
            if (!out) {
                std::remove(temporary.c_str());
                throw BuildError("cannot write " + temporary + ": " + std::strerror(errno));
            }
        }
        if (std::rename(temporary.c_str(), paths[i].c_str()) != 0) {
            std::remove(temporary.c_str());
            throw BuildError("cannot write " + paths[i] + ": " + std::strerror(errno));
        }
    }
    return paths;
}

std::string shipped_stub_path(const std::string& arch)
{
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        throw BuildError("cannot find the builder's own folder (/proc/self/exe); name a stub with --stub");
    self[length] = 0;
    std::string path(self);
    return path.substr(0, path.rfind('/')) + "/stubs/setup-" + arch + ".exe";
}
