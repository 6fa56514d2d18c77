#include "archive/archive_header.h"
#include "archive/corrupt_archive.h"
#include "archive/decompress.h"
#include "archive/file_entry.h"
#include "archive/header_reader.h"

namespace {

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

// A component of dots and blanks with two dots or more: Windows reads it as the
// parent folder once trailing dots and blanks are dropped.
bool is_parent_component(const char* begin, const char* end)
{
    int dots = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p == '.')
            ++dots;
        else if (*p != ' ')
            return false;
    }
    return dots >= 2;
}

// A shortcut is named by the label inside the desktop, start-menu or Startup folder.
bool is_contained_shortcut_label(const FileEntry& entry)
{
    bool shortcut = (entry.type == ENTRY_NORMAL || entry.type == ENTRY_STARTUP) &&
                    (entry.attributes & (ATTR_DESKTOP_SHORTCUT | ATTR_START_MENU_SHORTCUT));
    return !shortcut || entry.label.is_empty() || is_contained_name(entry.label.c_str());
}

} // namespace

bool is_contained_name(const char* name)
{
    if (name == nullptr || name[0] == 0 || is_separator(name[0]))
        return false;
    const char* component = name;
    for (const char* p = name;; ++p) {
        if (*p == ':')
            return false;
        if (*p == 0 || is_separator(*p)) {
            if (is_parent_component(component, p))
                return false;
            if (*p == 0)
                return true;
            component = p + 1;
        }
    }
}

FileEntry read_file_entry(Buffer& data_area, uint32_t flags)
{
    FileEntry entry;
    data_area.read_string(entry.name);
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
    data_area.read_string(entry.label);

    if (entry.type != ENTRY_NORMAL && entry.type != ENTRY_SHARED && entry.type != ENTRY_FONT &&
        entry.type != ENTRY_STARTUP)
        report_corrupt_archive(CORRUPT_ENTRY_TYPE);
    if (!is_contained_name(entry.name.c_str()) || !is_contained_shortcut_label(entry))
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
