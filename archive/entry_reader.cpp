#include "archive/archive_header.h"
#include "archive/corrupt_archive.h"
#include "archive/decompress.h"
#include "archive/file_entry.h"
#include "archive/header_reader.h"
#include "archive/name_rules.h"

namespace {

// A name or label longer than the program holds is refused before it is read.
void read_bounded_text(Buffer& data_area, String& text)
{
    if (data_area.string_length() > NAME_MAX_BYTES)
        report_corrupt_archive(CORRUPT_ENTRY_UNSAFE_NAME);
    data_area.read_string(text);
}

} // namespace

FileEntry read_file_entry(Buffer& data_area, uint32_t flags)
{
    FileEntry entry;
    read_bounded_text(data_area, entry.name);
    if (entry.name.is_empty())
        report_corrupt_archive(CORRUPT_ENTRY_NAME_EMPTY);

    int32_t content_size = 0;
    data_area.read_u32(entry.type);
    data_area.read_u32(entry.attributes);
    data_area.read_i32(content_size);
    if (content_size < 0)
        report_corrupt_archive(CORRUPT_ENTRY_SIZE_NEGATIVE);

    int64_t left = int64_t(data_area.size()) - data_area.cursor();
    if (left < content_size)
        report_corrupt_archive(CORRUPT_ENTRY_TRUNCATED);
    entry.content = data_area.data() + data_area.cursor();
    entry.content_size = content_size;
    data_area.seek(data_area.cursor() + content_size);

    data_area.read_u32(entry.content_checksum);
    if ((flags & FLAG_CHECKSUMS) && block_checksum(entry.content, entry.content_size) != entry.content_checksum)
        report_corrupt_archive(CORRUPT_ENTRY_CHECKSUM);

    read_stored_date(data_area, entry.date);
    read_bounded_text(data_area, entry.label);

    if (entry.type != ENTRY_NORMAL && entry.type != ENTRY_SHARED && entry.type != ENTRY_FONT &&
        entry.type != ENTRY_STARTUP)
        report_corrupt_archive(CORRUPT_ENTRY_TYPE);
    if (entry_name_fault(entry.name.c_str(), entry.type) != NameFault::none ||
        entry_label_fault(entry.label.c_str(), entry.type, entry.attributes) != NameFault::none)
        report_corrupt_archive(CORRUPT_ENTRY_UNSAFE_NAME);
    return entry;
}

void decode_data_area(Buffer& data_area, uint32_t flags)
{
    if (flags & FLAG_COMPRESSED) {
        data_area.xor_bytes(static_cast<uint8_t>(data_area.size() & 0xFF));
        if (!decompress_buffer(data_area))
            report_corrupt_archive(CORRUPT_DATA_NOT_COMPRESSED);
    }
    data_area.seek(0);
}
