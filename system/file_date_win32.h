// FileDate from and to the system's SYSTEMTIME. For system/ code only: it
// brings in <windows.h>.
#pragma once

#include "system/file_date.h"

#include <windows.h>

// Takes the calendar fields of time; milliseconds and day of week are dropped.
// Without a time (null) out becomes the no-date value and the result is false.
bool file_date_from_system_time(const SYSTEMTIME* time, FileDate& out);

// The reverse, with milliseconds 0; the day of week is left 0 (the conversion
// to a file time ignores it). false, out untouched, for a date that is not
// valid (FileDate::is_valid): fields beyond 16 bits would otherwise wrap into
// another date, and some systems' conversions roll a day the month does not
// have (30 February) over into the next month instead of refusing it.
bool file_date_to_system_time(const FileDate& date, SYSTEMTIME& out);
