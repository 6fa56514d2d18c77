#include "archive/trailer_place.h"

#include "archive/archive_header.h"
#include "archive/little_endian.h"

namespace {

// The trailer and the most padding that can stand between it and the table.
constexpr int32_t BEFORE_TABLE_SIZE = 4 + CERTIFICATE_TABLE_ALIGNMENT - 1;

bool magic_at(ProgramBytes& file, int32_t offset)
{
    uint8_t word[4];
    return offset > 0 && file.read_at(offset, word, 4) && u32_at(word) == ARCHIVE_MAGIC;
}

// Signing pads the file as built with zero bytes up to the table, so that file
// ended at the table or at one of the positions before it that only zero bytes
// follow. A trailer may end in zero bytes itself (an offset below 16 MiB does), so
// the positions are tried nearest the table first: the first whose trailer points
// at the archive magic is the end. Failing that, the first whose trailer is not 0
// (a damaged archive, whose magic is then reported missing), else the table: a
// signed bare program, whose trailer follows the zero bytes that pad its last
// section.
// (The table's offset is a 32-bit field, and so is every position before it.)
uint32_t end_before_table(ProgramBytes& file, uint32_t table)
{
    uint8_t before[BEFORE_TABLE_SIZE];
    int32_t count = table < BEFORE_TABLE_SIZE ? static_cast<int32_t>(table) : BEFORE_TABLE_SIZE;
    if (!file.read_at(table - count, before, count))
        return table;
    uint32_t first_not_zero = 0;
    for (int32_t padding = 0; padding < CERTIFICATE_TABLE_ALIGNMENT && count - padding >= 4; ++padding) {
        if (padding > 0 && before[count - padding] != 0)
            break;
        int32_t trailer = static_cast<int32_t>(u32_at(before + count - padding - 4));
        if (magic_at(file, trailer))
            return table - padding;
        if (trailer != 0 && first_not_zero == 0)
            first_not_zero = table - padding;
    }
    return first_not_zero ? first_not_zero : table;
}

} // namespace

TrailerPlace find_trailer(ProgramBytes& file, int64_t file_size)
{
    TrailerPlace place;
    place.end = file_size;
    uint8_t header[PE_HEADER_READ_SIZE];
    int32_t n = file_size < PE_HEADER_READ_SIZE ? static_cast<int32_t>(file_size) : PE_HEADER_READ_SIZE;
    if (n <= 0 || !file.read_at(0, header, n))
        return place;
    place.signature = find_signature_fields(header, n);
    if (!signature_ends_file(place.signature, file_size))
        return place;
    place.is_signed = true;
    place.end = end_before_table(file, place.signature.table_offset);
    return place;
}
