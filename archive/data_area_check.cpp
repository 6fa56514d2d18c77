#include "archive/data_area_check.h"

#include "archive/corrupt_archive.h"
#include "archive/data_area_stream.h"
#include "archive/name_rules.h"

ReadFault check_data_area(ArchiveFiles& files, const ArchiveLayout& layout, EntrySeen* seen, StreamBuffers* buffers)
{
    DataAreaStream stream(files, layout, buffers);
    EntryReader reader(stream, layout.header.flags);
    ReadFault entry_fault;
    NameClashes names; // a path that one entry needs as a folder and another as a file
    for (int32_t i = 0; i < layout.header.file_count && !entry_fault; ++i) {
        FileEntry entry;
        entry_fault = reader.read_entry(entry);
        if (!entry_fault && !names.add(entry.name.c_str(), entry.type))
            entry_fault = ReadFault::corrupt(CORRUPT_ENTRY_UNSAFE_NAME);
        if (!entry_fault && seen)
            seen->seen(entry);
    }
    // Bytes after the last entry are not read as entries, but they are decoded.
    stream.drain();
    return stream.fault() ? stream.fault() : entry_fault;
}
