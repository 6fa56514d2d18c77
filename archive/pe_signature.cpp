#include "archive/pe_signature.h"

#include "archive/little_endian.h"

namespace {

constexpr int32_t DOS_HEADER_SIZE = 64;
constexpr uint32_t DOS_MAGIC = 0x5A4D;          // "MZ"
constexpr uint32_t PE_SIGNATURE = 0x4550;       // "PE\0\0"
constexpr int32_t PE_OFFSET_FIELD = 0x3C;       // in the DOS header: where "PE\0\0" stands
constexpr int32_t COFF_HEADER_SIZE = 20;        // after "PE\0\0"
constexpr int32_t OPTIONAL_SIZE_FIELD = 16;     // in the COFF header: the optional header's size (u16)
constexpr uint16_t PE32_MAGIC = 0x10B;
constexpr uint16_t PE32_PLUS_MAGIC = 0x20B;
constexpr int32_t CHECKSUM_FIELD = 64;          // in the optional header, of either kind
constexpr int32_t PE32_DIRECTORY_COUNT = 92;    // the count of data directory entries, then the entries
constexpr int32_t PE32_PLUS_DIRECTORY_COUNT = 108;
constexpr uint32_t SECURITY_ENTRY_INDEX = 4;
constexpr int32_t DIRECTORY_ENTRY_SIZE = 8;

void clear_range(int32_t field, int32_t size, uint8_t* bytes, int64_t position, int32_t n)
{
    if (field == 0 || position >= field + size || position + n <= field)
        return;
    // The field overlaps the bytes: it starts less than n bytes after their
    // start and ends after it.
    const int32_t start = static_cast<int32_t>(field - position);
    for (int32_t i = start < 0 ? 0 : start; i < start + size && i < n; ++i)
        bytes[i] = 0;
}

} // namespace

SignatureFields find_signature_fields(const uint8_t* start, int32_t n)
{
    SignatureFields fields;
    if (n < DOS_HEADER_SIZE || u16_at(start) != DOS_MAGIC)
        return fields;
    // The offset comes from the file and may be anything; once it lies within
    // the n bytes, every sum below stays far below 2^32.
    const uint32_t size = static_cast<uint32_t>(n);
    uint32_t pe = u32_at(start + PE_OFFSET_FIELD);
    uint32_t optional = pe + 4 + COFF_HEADER_SIZE;
    if (pe > size || optional + 2 > size || u32_at(start + pe) != PE_SIGNATURE)
        return fields;
    // Fields count only where both the bytes read and the header's stated size hold them.
    uint32_t optional_end = optional + u16_at(start + pe + 4 + OPTIONAL_SIZE_FIELD);
    if (optional_end > size)
        optional_end = size;
    uint32_t magic = u16_at(start + optional);
    if ((magic != PE32_MAGIC && magic != PE32_PLUS_MAGIC) || optional + CHECKSUM_FIELD + 4 > optional_end)
        return fields;
    fields.checksum_field = static_cast<int32_t>(optional + CHECKSUM_FIELD);

    uint32_t count = optional + (magic == PE32_MAGIC ? PE32_DIRECTORY_COUNT : PE32_PLUS_DIRECTORY_COUNT);
    uint32_t entry = count + 4 + SECURITY_ENTRY_INDEX * DIRECTORY_ENTRY_SIZE;
    if (entry + DIRECTORY_ENTRY_SIZE > optional_end || u32_at(start + count) <= SECURITY_ENTRY_INDEX)
        return fields;
    fields.security_entry = static_cast<int32_t>(entry);
    fields.table_offset = u32_at(start + entry);
    fields.table_size = u32_at(start + entry + 4);
    return fields;
}

bool signature_ends_file(const SignatureFields& fields, int64_t file_size)
{
    return fields.security_entry != 0 && fields.table_size > 0 && fields.table_offset >= 4 &&
           int64_t(fields.table_offset) + fields.table_size == file_size;
}

void clear_signature_fields(const SignatureFields& fields, uint8_t* bytes, int64_t position, int32_t n)
{
    clear_range(fields.checksum_field, 4, bytes, position, n);
    clear_range(fields.security_entry, DIRECTORY_ENTRY_SIZE, bytes, position, n);
}
