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
    // 2000 is a leap year, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t days_in_month(int32_t year, int32_t month)
{
    static const uint8_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// The range of each field, in the order of FILE_DATE_FIELDS; a day's end is
// its month's.
const int16_t FIELD_LOWEST[FILE_DATE_FIELD_COUNT] = {1601, 1, 1, 0, 0, 0};
const int16_t FIELD_HIGHEST[FILE_DATE_FIELD_COUNT] = {30827, 12, 31, 23, 59, 59};

} // namespace

bool FileDate::is_valid() const
{
    for (int field = 0; field < FILE_DATE_FIELD_COUNT; ++field) {
        int32_t value = this->*FILE_DATE_FIELDS[field];
        if (value < FIELD_LOWEST[field] || value > FIELD_HIGHEST[field])
            return false;
    }
    return day <= days_in_month(year, month);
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
    // Hour 0 becomes 12a, 12 becomes 0 and then 12p, 15 becomes 3p.
    int32_t clock_hour = afternoon ? hour - 12 : hour;
    if (clock_hour == 0)
        clock_hour = 12;
    String text;
    text.format("%d/%d/%02d %d:%02d:%02d%c", static_cast<int>(month), static_cast<int>(day),
                static_cast<int>(year), static_cast<int>(clock_hour), static_cast<int>(minute),
                static_cast<int>(second), afternoon ? 'p' : 'a');
    return text;
}
