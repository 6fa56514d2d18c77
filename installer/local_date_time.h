// The local date and time as the installation log and the uninstall entry
// show it: month/day/year hour:minute:second on the 12-hour clock and a letter,
// such as 2/7/2025 1:05:09p.
#pragma once

#include "core32/string.h"

// Month, day, year and hour without leading zeros, minute and second with two
// digits. An hour of 12 or more loses 12 and gets 'p', a smaller one gets 'a';
// an hour that is then 0 shows as 12 (00:30 is 12:30:00a, 12:30 is 12:30:00p).
String date_time_text(int year, int month, int day, int hour, int minute, int second);

#ifdef _WIN32
// date_time_text of the local time now.
String local_date_time_text();
#endif
