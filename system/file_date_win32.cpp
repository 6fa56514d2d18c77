/*
 * Copies calendar fields between FileDate and SYSTEMTIME, with a validity check only on the way to
 * the narrower 16-bit fields.
 */
#include "system/file_date_win32.h"

bool file_date_from_system_time(const SYSTEMTIME* time, FileDate& out)
{
    if (!time) {
        out = FileDate();
        return false;
    }
    out.year = time->wYear;
    out.month = time->wMonth;
    out.day = time->wDay;
    out.hour = time->wHour;
    out.minute = time->wMinute;
    out.second = time->wSecond;
    return true;
}

bool file_date_to_system_time(const FileDate& date, SYSTEMTIME& out)
{
    if (!date.is_valid())
        return false;
    // The casts lose nothing after the check: even the largest year, 30827, fits in a WORD.
    out.wYear = static_cast<WORD>(date.year);
    out.wMonth = static_cast<WORD>(date.month);
    out.wDayOfWeek = 0;
    out.wDay = static_cast<WORD>(date.day);
    out.wHour = static_cast<WORD>(date.hour);
    out.wMinute = static_cast<WORD>(date.minute);
    out.wSecond = static_cast<WORD>(date.second);
    out.wMilliseconds = 0;
    return true;
}
