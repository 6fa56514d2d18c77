// The record of one installation run, owned by the entry and passed to each phase.
#pragma once

#include "archive/archive_layout.h"
#include "archive/data_area_stream.h"
#include "installer/setup_archive.h"
#include "core32/buffer.h"
#include "core32/collections.h"
#include "core32/growing_block.h"
#include "core32/string.h"
#include "system/file.h"

#include <cstdint>

struct InstallState {
    String own_path;           // the program's own file, opened as the archive
    SetupArchiveFiles files;   // the program file and the continuation piece open
    ArchiveLayout archive;     // where the archive's parts stand, and its header
    ArchiveHeader& header = archive.header;
    Buffer stub;               // the bare program, read and checked with the archive; placed as the uninstaller
    StreamBuffers stream_buffers; // the check and the storing read the data area through the same buffers
    // The dates of the font and shared entries, in archive order: the question
    // about a newer copy comes before the content, and the date after it.
    GrowingBlock dates_ahead;
    String install_dir;        // /d: at first, then the settled installation directory
    int made_folders_above = 0; // folders above install_dir that this installation made
    String shared_dir;         // made once the user has agreed to install
    String earlier_location;   // where the product's uninstall key says it is installed; empty for none
    String earlier_version;    // the version it names there
    String product_start_menu;
    bool reinstall = false;
    String problems;           // one line per failure the installation survived
    String uninstaller_path;
    List<String> shared_file_names;
    String font_list;
    String uninstall_arguments;
};
