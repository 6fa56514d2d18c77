// From a loaded manifest to the installer's bytes: reading the sources, choosing
// the dates, and writing the output files.
#pragma once

#include "tools/archive_writer.h"
#include "tools/build_progress.h"
#include "tools/manifest.h"

#include <string>

// Reads every [[file]] source (patterns expanded over their folder tree, each
// sorted by path) into entries, in manifest order; progress (may be null) is
// told how the reading goes. A missing source, a pattern that matches no file,
// an unsafe or duplicate destination is a BuildError that names the manifest's
// file, line and key, found before any source is read. Source dates are local
// time; with SOURCE_DATE_EPOCH set they are universal time and none is later
// than it. newest receives the newest source file's date (month 0 when there
// is none). inputs (may be null) receives every file read and every folder
// whose names a pattern read.
std::vector<EntryRecord> collect_entries(const Manifest& manifest, FileDate& newest, BuildProgress* progress,
                                         std::vector<std::string>* inputs = nullptr);

// The archive date: the manifest's, else SOURCE_DATE_EPOCH (taken as universal
// time, so that one value gives the same bytes everywhere), else the newest
// source file's date. An unusable SOURCE_DATE_EPOCH is a BuildError.
FileDate choose_archive_date(const Manifest& manifest, const FileDate& newest);

// The whole build: entries, date, archive image.
ArchiveImage build_installer(const Manifest& manifest, const Bytes& stub, BuildProgress* progress,
                             std::vector<std::string>* inputs = nullptr);

// Writes files[0] to output and the continuation files beside it ("Disk2.QVN",
// ...). Each file is written under a temporary name and then renamed, so a
// failed build leaves no half-written installer. Returns the paths written.
std::vector<std::string> write_image(const ArchiveImage& image, const std::string& output);

// Where the stub shipped with the builder may stand, relative to the running
// program's own folder, in the order they are tried: stubs/setup-<arch>.exe
// beside it (the build tree), then ../lib/quorvane/stubs/setup-<arch>.exe (an
// installed prefix, the builder in bin/).
std::vector<std::string> shipped_stub_paths(const std::string& arch);

// The whole content of a file; BuildError naming it when it cannot be read.
Bytes read_file_bytes(const std::string& path, const std::string& what);
