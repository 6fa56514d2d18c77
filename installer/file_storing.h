// Storing the archive's files at their destinations: the installation
// directory, the shared directory and the Fonts folder.
#pragma once

#include "core32/buffer.h"
#include "core32/string.h"
#include "system/file_date.h"

struct InstallState;

// Runs the pre-installation batch, places Uninstall.EXE, loads and decodes the
// data area and stores every entry in archive order, collecting the shortcut
// requests, the shared files' names and the fonts for the registration.
// Failures that stop the installation are fatal; the others go to problems.
void extract_and_store_files(InstallState& state);

// true when the file at path may be written with a file of the given date:
// always unless the existing file is newer, which is then kept in automatic
// mode and asked about otherwise. kind is "font" or "shared".
bool ask_overwrite_newer(const char* path, const FileDate& date, const char* kind);

// Writes size bytes to path (created or cut to nothing) and gives it date when
// that holds one. Every failure adds its line to problems; false when the file
// was not written (a date that cannot be set still counts as written). A
// negative size is a corrupt archive.
bool store_file(const char* path, const uint8_t* content, int32_t size, const FileDate& date, String& problems);
