// One file of the archive's data area.
#pragma once

#include "core32/buffer.h"
#include "core32/string.h"
#include "system/file_date.h"

#include <cstdint>

struct FileEntry {
    String name;          // relative to the destination folder of its type
    uint32_t type = 0;    // ENTRY_*
    uint32_t attributes = 0;
    // The content where it stands in the data area the entry was read from: valid
    // while that buffer lives unchanged. Files are stored from there, not copied.
    const uint8_t* content = nullptr;
    int32_t content_size = 0;
    uint32_t content_checksum = 0;
    FileDate date;        // month 0: leave the date alone
    String label;         // shortcut name (types 0, 5) or font display name (type 4)
};

// Reads the next entry at the data area's cursor; its content stays in data_area. Every malformed entry is
// corrupt (codes 70 to 120); with FLAG_CHECKSUMS in flags the content's checksum is tested.
FileEntry read_file_entry(Buffer& data_area, uint32_t flags);

// Turns the stored data area into the decoded one (with FLAG_COMPRESSED: the bytes
// are XORed with the low 8 bits of its length, then expanded; not a compressed
// block is code 60) and puts the cursor at 0.
void decode_data_area(Buffer& data_area, uint32_t flags);
