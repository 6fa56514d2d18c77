// Dates between the builder's sources and the archive: the archive keeps local
// calendar fields (six int32, month 0 for none); the file system keeps seconds.
#pragma once

#include "system/file_date.h"

#include <ctime>
#include <string>

// The calendar fields of a moment, in local time or (utc) universal time.
FileDate file_date_from_time(time_t moment, bool utc);
// The moment that local calendar fields name; false for a date that is not valid.
bool time_from_file_date(const FileDate& date, time_t& moment);
// "YYYY-MM-DD HH:MM:SS" into fields; false unless it is a valid date in that form.
bool parse_date_text(const std::string& text, FileDate& date);
// "YYYY-MM-DD HH:MM:SS", or "-" for no date.
std::string date_text(const FileDate& date);
