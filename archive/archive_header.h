// The archive appended to the setup program: its constants and decoded header.
// The byte layout is described in archive/FORMAT.md.
#pragma once

#include "core32/string.h"
#include "system/file_date.h"

#include <cstdint>

constexpr uint32_t ARCHIVE_MAGIC = 12345678; // bytes 4E 61 BC 00

// Product flags.
constexpr uint32_t FLAG_UNINSTALL_FIRST = 0x001;
constexpr uint32_t FLAG_NO_FILE_LIST = 0x002;
constexpr uint32_t FLAG_UNINSTALLABLE = 0x004;
constexpr uint32_t FLAG_ASK_PER_FONT = 0x010;
constexpr uint32_t FLAG_COMPRESSED = 0x020;
constexpr uint32_t FLAG_ALWAYS_LOG = 0x040;
constexpr uint32_t FLAG_ASK_DIRECTORY = 0x080;
constexpr uint32_t FLAG_AUTOMATIC = 0x100;
constexpr uint32_t FLAG_AUTOMATIC_UNINSTALL = 0x200;
constexpr uint32_t FLAG_REMOVE_DIRECTORY = 0x400;
constexpr uint32_t FLAG_CHECKSUMS = 0x800;

// File entry types.
constexpr uint32_t ENTRY_NORMAL = 0;
constexpr uint32_t ENTRY_SHARED = 1;
constexpr uint32_t ENTRY_FONT = 4;
constexpr uint32_t ENTRY_STARTUP = 5;

// File entry attribute bits (types 0 and 5).
constexpr uint32_t ATTR_DESKTOP_SHORTCUT = 0x1;
constexpr uint32_t ATTR_START_MENU_SHORTCUT = 0x2;

// The decoded header, fields in their stored order.
struct ArchiveHeader {
    uint32_t flags = 0;
    FileDate archive_date;
    uint32_t stub_checksum = 0;
    int32_t file_count = 0;
    int32_t data_size = 0;
    String publisher;
    String product_name;
    String product_start_menu;
    String default_dir;
    String version;
    String product_registry_key;
    String welcome_text;
    String license_text;
    String readme_text;
    String pre_install_batch;
    String post_install_batch;
    String exit_batch;
    String pre_uninstall_batch;
    String post_uninstall_batch;
};
