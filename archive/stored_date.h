// A date as the archive stores it (archive/record_fields.h) is FileDate's own
// layout in little-endian order: it is read in one piece, straight into the
// date, instead of field by field.
#pragma once

#include "archive/little_endian.h"
#include "archive/record_fields.h"
#include "system/file_date.h"

#include <cstdint>
#include <cstring>

static_assert(sizeof(FileDate) == STORED_DATE_SIZE, "FileDate holds the six stored fields in their order");

// The bytes to read the stored date into.
inline uint8_t* stored_bytes(FileDate& date)
{
    return reinterpret_cast<uint8_t*>(&date);
}

// After the stored bytes were read into date: its fields in the host's order.
inline void take_stored_order(FileDate& date)
{
#if !QV_LITTLE_ENDIAN_HOST
    int32_t fields[STORED_DATE_SIZE / 4];
    for (int i = 0; i < STORED_DATE_SIZE / 4; ++i)
        fields[i] = static_cast<int32_t>(u32_at(stored_bytes(date) + 4 * i));
    std::memcpy(&date, fields, sizeof date);
#else
    (void)date;
#endif
}
