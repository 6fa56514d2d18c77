// The record of one installation run, owned by the entry and passed to each phase.
#pragma once

#include "archive/archive_header.h"
#include "archive/pe_signature.h"
#include "core32/buffer.h"
#include "core32/collections.h"
#include "core32/string.h"
#include "system/file.h"

#include <cstdint>

struct InstallState {
    String own_path;           // the program's own file, opened as the archive
    File archive;              // positioned at the data area once the archive is open
    int32_t archive_offset = 0; // length of the bare program in front of the archive
    int32_t archive_end = 0;    // just after the trailer: the file's end, or a signed file's certificate table
    SignatureFields signature;  // cleared in the stub that becomes Uninstall.EXE
    ArchiveHeader header;
    String install_dir;        // /d: at first, then the settled installation directory
    String shared_dir;
    String product_start_menu;
    bool reinstall = false;
    String problems;           // one line per failure the installation survived
    String uninstaller_path;
    Buffer data_area;
    List<String> shared_file_names;
    String font_list;
    String uninstall_arguments;
};
