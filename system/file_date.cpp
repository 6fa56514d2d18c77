#include "system/file_date.h"

int32_t FileDate::*const FILE_DATE_FIELDS[FILE_DATE_FIELD_COUNT] = {
    &FileDate::year, &FileDate::month, &FileDate::day, &FileDate::hour, &FileDate::minute, &FileDate::second};

namespace {

// Negative, 0 or positive as a is earlier than, equal to or later than b.
int compare(const FileDate& a, const FileDate& b)
{
    for (int32_t FileDate::*field : FILE_DATE_FIELDS) {
        if (a.*field != b.*field)
            return a.*field < b.*field ? -1 : 1;
    }
    return 0;
}

bool is_leap_year(int32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t days_in_month(int32_t year, int32_t month)
{
    static const int32_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

} // namespace

bool FileDate::is_valid() const
{
    if (year < 1601 || year > 30827 || month < 1 || month > 12)
        return false;
    return day >= 1 && day <= days_in_month(year, month) && hour >= 0 && hour <= 23 &&
           minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

bool FileDate::less_than(const FileDate& other) const
{
    return compare(*this, other) < 0;
}

bool FileDate::less_or_equal(const FileDate& other) const
{
    return compare(*this, other) <= 0;
}

String FileDate::to_text() const
{
    bool afternoon = hour >= 12 && hour <= 23;
    int32_t clock_hour = afternoon ? hour - 12 : hour;
    if (clock_hour == 0)
        clock_hour = 12;
    String text;
    text.format("%d/%d/%02d %d:%02d:%02d%c", static_cast<int>(month), static_cast<int>(day),
                static_cast<int>(year), static_cast<int>(clock_hour), static_cast<int>(minute),
                static_cast<int>(second), afternoon ? 'p' : 'a');
    return text;
}
