// Checking a whole data area before anything is taken from it.
#pragma once

#include "archive/archive_layout.h"
#include "archive/data_area_stream.h"
#include "archive/file_entry.h"
#include "archive/read_fault.h"

// Told about each entry that was read without a fault, in archive order.
class EntrySeen {
public:
    virtual void seen(const FileEntry& entry) = 0;

protected:
    ~EntrySeen() = default;
};

// Reads every entry once (its fields, its name rules, its checksum with
// FLAG_CHECKSUMS), refuses a name that another entry needs as a folder or a
// folder that another entry names as a file (code 120, NameClashes), and decodes
// the rest of the data area. The result is the
// first fault: one of the data area itself (its pieces, its decoding) before
// one of an entry, as when the whole area was read and decoded first. The
// layout's pieces must have been found (find_pieces). seen and buffers may be null.
ReadFault check_data_area(ArchiveFiles& files, const ArchiveLayout& layout, EntrySeen* seen,
                          StreamBuffers* buffers = nullptr);
