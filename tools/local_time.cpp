#include "tools/local_time.h"

#include "tools/host.h"

#include <cstdio>

FileDate file_date_from_time(time_t moment, bool utc)
{
    const std::tm fields = utc ? host::utc_fields(moment) : host::local_fields(moment);
    FileDate date;
    date.year = fields.tm_year + 1900;
    date.month = fields.tm_mon + 1;
    date.day = fields.tm_mday;
    date.hour = fields.tm_hour;
    date.minute = fields.tm_min;
    date.second = fields.tm_sec > 59 ? 59 : fields.tm_sec; // a leap second
    return date;
}

bool time_from_file_date(const FileDate& date, time_t& moment)
{
    if (!date.is_valid())
        return false;
    struct tm fields {};
    fields.tm_year = date.year - 1900;
    fields.tm_mon = date.month - 1;
    fields.tm_mday = date.day;
    fields.tm_hour = date.hour;
    fields.tm_min = date.minute;
    fields.tm_sec = date.second;
    fields.tm_isdst = -1; // the local rules decide
    moment = mktime(&fields);
    return moment != static_cast<time_t>(-1);
}

bool parse_date_text(const std::string& text, FileDate& date)
{
    FileDate parsed;
    int consumed = 0;
    // %n stores how many characters were scanned, which exposes trailing text. "2024-1-05
    // 10:00:00" fills all six fields but has 18 characters, so the length test refuses it.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &parsed.year, &parsed.month, &parsed.day,
                    &parsed.hour, &parsed.minute, &parsed.second, &consumed) != 6 ||
        consumed != static_cast<int>(text.size()) || text.size() != 19 || !parsed.is_valid())
        return false;
    date = parsed;
    return true;
}

std::string date_text(const FileDate& date)
{
    if (!date.has_date())
        return "-";
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day, date.hour,
                  date.minute, date.second);
    return text;
}
