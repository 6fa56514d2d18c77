#include "system/file_date_win32.h"

namespace {

// SYSTEMTIME is eight words; FileDate's fields lie in them in the same order,
// except that the day of week (word 2) comes between month and day.
int system_time_word(int field)
{
    return field < 2 ? field : field + 1;
}

} // namespace

bool file_date_from_system_time(const SYSTEMTIME* time, FileDate& out)
{
    if (!time) {
        out = FileDate();
        return false;
    }
    const WORD* words = &time->wYear;
    for (int field = 0; field < FILE_DATE_FIELD_COUNT; ++field)
        out.*FILE_DATE_FIELDS[field] = words[system_time_word(field)];
    return true;
}

bool file_date_to_system_time(const FileDate& date, SYSTEMTIME& out)
{
    if (!date.is_valid())
        return false;
    out = SYSTEMTIME();
    WORD* words = &out.wYear;
    for (int field = 0; field < FILE_DATE_FIELD_COUNT; ++field)
        words[system_time_word(field)] = static_cast<WORD>(date.*FILE_DATE_FIELDS[field]);
    return true;
}
