// A file's last-write time as local calendar fields. Month 0 stands for "no
// date". The layout is also the stored form in the archive: six int32 in this
// order, 24 bytes.
#pragma once

#include "core32/register_arguments.h"
#include "core32/string.h"

#include <cstdint>

struct FileDate {
    int32_t year = 0;   // full year, such as 1999
    int32_t month = 0;  // 1-12; 0 means no date
    int32_t day = 0;    // 1-31
    int32_t hour = 0;   // 0-23
    int32_t minute = 0; // 0-59
    int32_t second = 0; // 0-59

    bool has_date() const { return month != 0; }
    // A date and time that exists and that a file can carry: years 1601 to
    // 30827, a day that its month has (29 February in leap years only), hours
    // 0-23, minutes and seconds 0-59. The no-date value is not valid.
    IN_REGISTERS bool is_valid() const;

    // Field by field in declaration order, as signed integers; the first field
    // that differs decides.
    IN_REGISTERS bool less_than(const FileDate& other) const;
    IN_REGISTERS bool less_or_equal(const FileDate& other) const;

    // "month/day/year hour:minute:second" on a 12-hour clock with a trailing
    // 'a' or 'p', such as 2/10/1999 9:05:07a. Midnight and noon print as 12.
    IN_REGISTERS String to_text() const;
};

static_assert(sizeof(FileDate) == 24, "FileDate is stored as six int32");

// The fields from the most to the least significant, year to second. (Pointers
// to members are offsets: the table needs no relocation.)
constexpr int FILE_DATE_FIELD_COUNT = 6;
extern int32_t FileDate::*const FILE_DATE_FIELDS[FILE_DATE_FIELD_COUNT];
