// The builder's manifest: a TOML file that names the product, its flags, texts,
// scripts, data settings and files (see examples/hello/manifest.toml).
// Loading checks every key and value; it reads no source file yet.
#pragma once

#include "tools/archive_writer.h"

#include <string>
#include <vector>

// How an entry's date is chosen.
enum class DateChoice { source, fixed, none };

// One [[file]] table.
struct FileItem {
    std::string source;      // as written, relative to the manifest's folder
    bool is_glob = false;    // the source holds * ? or [
    std::string destination; // a name, or for a glob a folder ("" for the top)
    bool destination_given = false;
    uint32_t type = 0;       // ENTRY_*
    uint32_t attributes = 0; // ATTR_*
    std::string label;
    bool label_given = false;
    DateChoice date_choice = DateChoice::source;
    FileDate fixed_date;
    int line = 0;            // of its [[file]] header
    int index = 0;           // 1-based, for messages
};

struct Manifest {
    std::string path;   // as given
    std::string folder; // the folder that relative paths start from
    HeaderRecord header;
    bool archive_date_given = false;
    WriteOptions options;
    std::vector<FileItem> files;
    std::vector<std::string> text_files; // the files that texts and scripts were read from
    std::vector<std::string> known_keys; // the valid keys of the tables read, "product.name", "file.source"
};

// Throws BuildError "FILE:LINE: KEY: what is wrong" for every problem of the
// manifest itself, and for a text file (welcome_file, ...) that cannot be read.
Manifest load_manifest(const std::string& path);

// Every key that a manifest may hold, as "table.key" ("product.name",
// "file.source"): what the reference document (docs/MANIFEST.md) must describe.
std::vector<std::string> manifest_keys();

// "FILE:LINE: KEY: message", the form of every manifest message.
std::string manifest_message(const std::string& file, int line, const std::string& key,
                             const std::string& message);
