#include "tools/build_installer.h"

#include "archive/archive_header.h"
#include "archive/file_entry.h"
#include "archive/name_rules.h"
#include "tools/build_error.h"
#include "tools/host.h"
#include "tools/local_time.h"
#include "tools/name_messages.h"
#include "tools/regular_file.h"
#include "tools/source_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

namespace {

// Drops everything up to the last separator of either kind, then the last extension:
// "bin\tool.v2.exe" gives "tool.v2". A dot in first position starts no extension, so ".profile"
// stays whole instead of becoming empty.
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

// An item with index 2 and the key "source" is reported as "file[2].source", at the line where the
// item stands in the manifest.
std::string item_message(const Manifest& manifest, const FileItem& item, const std::string& key,
                         const std::string& message)
{
    return manifest_message(manifest.path, item.line, "file[" + std::to_string(item.index) + "]." + key, message);
}

// The files of one [[file]]: the source itself, or what its pattern matches.
std::vector<SourceFile> item_sources(const Manifest& manifest, const FileItem& item,
                                     std::vector<std::string>* folders_read)
{
    std::vector<SourceFile> files;
    if (item.is_glob) {
        std::string problem;
        if (!expand_source_pattern(manifest.folder, item.source, files, problem, folders_read))
            throw BuildError(item_message(manifest, item, "source", "\"" + item.source + "\": " + problem));
        if (files.empty())
            throw BuildError(item_message(manifest, item, "source", "\"" + item.source + "\" matches no file"));
        return files;
    }
    std::string path = host::is_absolute_path(item.source) ? item.source : manifest.folder + "/" + item.source;
    host::FileFacts info;
    std::string problem;
    if (!host::file_facts(path, true /*follow_links*/, info, problem))
        throw BuildError(item_message(manifest, item, "source", "\"" + item.source + "\" does not exist"));
    if (info.kind == host::FileKind::folder)
        throw BuildError(item_message(manifest, item, "source",
                                      "\"" + item.source + "\" is not a file but a folder; write \"" + item.source +
                                          "/**\" to take it with its subfolders"));
    if (info.kind != host::FileKind::regular)
        throw BuildError(item_message(manifest, item, "source", "\"" + item.source + "\" is not a file"));
    files.push_back({path, host::last_name(path), info.modified, info.size});
    return files;
}

// The entry's name: below the destination folder for a pattern, the
// destination itself or the source's own name for one file.
std::string entry_name(const Manifest& manifest, const FileItem& item, const SourceFile& source)
{
    // A given destination skips the check of the source's name, which plays no part in it.
    // collect_entries still passes the result through entry_name_fault.
    if (!item.is_glob && item.destination_given)
        return with_backslashes(item.destination);
    // Checked before the slashes are turned, so the message quotes the name as the source tree has
    // it.
    std::string problem = windows_name_problem(source.relative);
    if (!problem.empty())
        throw BuildError(item_message(manifest, item, "source",
                                      "the file name " + quoted_name(source.relative) + " " + problem +
                                          "; rename the file" + (item.is_glob ? "" : " or give a destination")));
    // With the destination "docs", the match "en/a.txt" becomes "docs\en\a.txt". A pattern without
    // a destination falls through to the last return and keeps its relative path.
    if (item.is_glob && !item.destination.empty())
        return with_backslashes(item.destination) + "\\" + with_backslashes(source.relative);
    return with_backslashes(source.relative);
}

// SOURCE_DATE_EPOCH as a moment; false when it is not set, a BuildError when it is unusable.
bool source_date_epoch(time_t& moment)
{
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (!epoch)
        return false;
    char* end = nullptr;
    // strtoll reports overflow through errno but leaves it alone on success, so an older error
    // would otherwise make a good number look bad.
    errno = 0;
    long long seconds = std::strtoll(epoch, &end, 10);
    // "12x" leaves end at the "x". An empty value has to be tested through epoch, because end then
    // points at the terminating zero just as it does after a good number.
    if (!*epoch || *end || errno || seconds < 0)
        throw BuildError(std::string("SOURCE_DATE_EPOCH is not a number of seconds: \"") + epoch + "\"");
    moment = static_cast<time_t>(seconds);
    // The number must also convert to a valid FileDate; choose_archive_date converts the same
    // moment again without a test of its own.
    if (!file_date_from_time(moment, true /*utc*/).is_valid())
        throw BuildError(std::string("SOURCE_DATE_EPOCH gives no usable date: \"") + epoch + "\"");
    return true;
}

// A source file's date. With SOURCE_DATE_EPOCH (epoch, null when unset) the
// build must not depend on when the sources were checked out, nor on the
// builder's time zone: a later date is clamped to it, and dates are reckoned in
// universal time, as the archive date taken from it is.
FileDate source_file_date(time_t modified, const time_t* epoch)
{
    // With an epoch of 1000, a file modified at 1500 is dated 1000 and one modified at 700 keeps
    // 700.
    if (epoch)
        return file_date_from_time(std::min(modified, *epoch), true /*utc*/);
    return file_date_from_time(modified, false /*utc*/);
}

} // namespace

// what opens the message and tells the user which input failed, as in "stub: cannot read ...".
Bytes read_file_bytes(const std::string& path, const std::string& what)
{
    Bytes bytes;
    std::string problem;
    if (!read_whole_file(path, bytes, problem))
        throw BuildError(what + ": cannot read " + path + ": " + problem);
    return bytes;
}

std::vector<EntryRecord> collect_entries(const Manifest& manifest, FileDate& newest, BuildProgress* progress,
                                         std::vector<std::string>* inputs)
{
    std::vector<EntryRecord> entries;
    std::vector<std::string> paths;          // entries[i] is read from paths[i]
    std::vector<const FileItem*> items_of;   // for entries[i]'s [[file]]
    uint64_t total_bytes = 0;
    std::map<uint64_t, std::string> destinations; // the path key of a name -> where it came from
    std::map<uint64_t, std::string> folders;      // the path key of a folder of a name -> where it came from
    newest = FileDate();
    time_t epoch = 0;
    const bool reproducible = source_date_epoch(epoch);
    // First every name, label, date and duplicate, so that a mistake is found before anything is read.
    for (const FileItem& item : manifest.files) {
        std::vector<SourceFile> sources = item_sources(manifest, item, inputs);
        if (item.label_given && sources.size() > 1)
            throw BuildError(item_message(manifest, item, "label",
                                          "one label for a glob that matches " + std::to_string(sources.size()) +
                                              " files; give each file its own [[file]]"));
        for (const SourceFile& source : sources) {
            EntryRecord entry;
            entry.name = entry_name(manifest, item, source);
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

            FileDate modified = source_file_date(source.modified, reproducible ? &epoch : nullptr);
            if (newest.less_than(modified))
                newest = modified;
            switch (item.date_choice) {
            case DateChoice::source: entry.date = modified; break;
            case DateChoice::fixed: entry.date = item.fixed_date; break;
            case DateChoice::none: break;
            }

            std::string where = manifest.path + ":" + std::to_string(item.line);
            if (item.is_glob)
                where += " (" + source.path + ")";
            // Names are compared as the setup program resolves them (archive/name_rules.h):
            // letter case, \ and /, "." and trailing dots do not tell two paths apart.
            std::vector<std::pair<uint64_t, size_t>> on_the_way; // each folder's key and the bytes naming it
            const uint64_t key = entry_path_key(
                entry.name.c_str(), item.type,
                [](void* list, uint64_t folder, size_t length) {
                    static_cast<std::vector<std::pair<uint64_t, size_t>>*>(list)->emplace_back(folder, length);
                },
                &on_the_way);
            auto clash = [&](const std::string& text) {
                throw BuildError(item_message(manifest, item, item.destination_given ? "destination" : "source", text));
            };
            auto [previous, inserted] = destinations.emplace(key, where);
            if (!inserted)
                clash("\"" + entry.name + "\" is already installed by the entry at " + previous->second);
            // A file and a folder cannot share a name: the setup program would
            // find the file in the way of the folder, so it refuses such an archive.
            auto as_folder = folders.find(key);
            if (as_folder != folders.end())
                clash("\"" + entry.name + "\" is a folder of the entry at " + as_folder->second);
            for (const auto& [folder, length] : on_the_way) {
                auto as_file = destinations.find(folder);
                if (as_file != destinations.end())
                    clash("\"" + entry.name + "\" needs the folder \"" + entry.name.substr(0, length) +
                          "\", where the entry at " + as_file->second + " installs a file");
                folders.emplace(folder, where);
            }
            total_bytes += static_cast<uint64_t>(source.size);
            entries.push_back(std::move(entry));
            paths.push_back(source.path);
            items_of.push_back(&item);
            if (inputs)
                inputs->push_back(source.path);
        }
    }
    if (progress)
        progress->begin("reading", total_bytes);
    uint64_t done = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string problem;
        if (!read_whole_file(paths[i], entries[i].content, problem))
            throw BuildError(item_message(manifest, *items_of[i], "source", "cannot read " + paths[i] + ": " + problem));
        done += entries[i].content.size();
        if (progress)
            progress->parsed(static_cast<size_t>(std::min(done, total_bytes)));
    }
    return entries;
}

FileDate choose_archive_date(const Manifest& manifest, const FileDate& newest)
{
    if (manifest.archive_date_given)
        return manifest.header.archive_date;
    time_t epoch = 0;
    if (source_date_epoch(epoch))
        return file_date_from_time(epoch, true /*utc*/);
    return newest;
}

ArchiveImage build_installer(const Manifest& manifest, const Bytes& stub, BuildProgress* progress,
                             std::vector<std::string>* inputs)
{
    FileDate newest;
    std::vector<EntryRecord> entries = collect_entries(manifest, newest, progress, inputs);
    HeaderRecord header = manifest.header;
    header.archive_date = choose_archive_date(manifest, newest);
    return write_archive(stub, header, std::move(entries), manifest.options, progress);
}

std::vector<std::string> write_image(const ArchiveImage& image, const std::string& output)
{
    const std::string folder = host::folder_of(output);
    std::error_code ignored;
    // A folder that cannot be made shows when the file is written.
    std::filesystem::create_directories(host::fs_path(folder), ignored);
    std::vector<std::string> paths;
    for (size_t i = 0; i < image.files.size(); ++i)
        paths.push_back(i == 0 ? output : folder + "/" + disk_file_name(i));
    for (size_t i = 0; i < image.files.size(); ++i) {
        const std::filesystem::path temporary = host::fs_path(paths[i] + ".part");
        {
            errno = 0;
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (out)
                out.write(reinterpret_cast<const char*>(image.files[i].data()),
                          static_cast<std::streamsize>(image.files[i].size()));
            if (out)
                out.close();
            if (!out) {
                std::string reason = errno ? host::last_error_text() : "it cannot be written";
                std::filesystem::remove(temporary, ignored);
                throw BuildError("cannot write " + paths[i] + ": " + reason);
            }
        }
        std::error_code renamed;
        std::filesystem::rename(temporary, host::fs_path(paths[i]), renamed);
        if (renamed) {
            std::filesystem::remove(temporary, ignored);
            throw BuildError("cannot write " + paths[i] + ": " + renamed.message());
        }
    }
    return paths;
}

std::vector<std::string> shipped_stub_paths(const std::string& arch)
{
    std::string self = host::own_program_path();
    if (self.empty())
        throw BuildError("cannot find the builder's own folder; name a stub with --stub");
    const std::string folder = host::folder_of(self);
    const std::string name = "setup-" + arch + ".exe";
    std::vector<std::string> places;
    for (const std::string& place : {folder + "/stubs/" + name, folder + "/../lib/quorvane/stubs/" + name})
        places.push_back(host::utf8_text(host::fs_path(place).lexically_normal()));
    return places;
}
