#include "archive/data_area_check.h"

#include "archive/corrupt_archive.h"
#include "archive/data_area_stream.h"
#include "archive/name_rules.h"

ReadFault check_data_area(ArchiveFiles& files, const ArchiveLayout& layout, EntrySeen* seen, StreamBuffers* buffers)
{
    DataAreaStream stream(files, layout, buffers);
    EntryReader reader(stream, layout.header.flags);
    NameClashes names; // a path that one entry needs as a folder and another as a file
    bool clash = false;
    FileEntry entry; // each reading fills in every field
    for (int32_t i = 0; i < layout.header.file_count; ++i) {
        if (reader.read_entry(entry)) // the fault stays with the reader
            break;
        if (!names.add(entry.name.c_str(), entry.type)) {
            clash = true;
            break;
        }
        if (seen)
            seen->seen(entry);
    }
    // Bytes after the last entry are not read as entries, but they are decoded.
    stream.drain();
    if (stream.fault())
        return stream.fault();
    return clash ? ReadFault::corrupt(CORRUPT_ENTRY_UNSAFE_NAME) : reader.fault();
}
