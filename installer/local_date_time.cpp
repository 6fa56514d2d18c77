/*
 * Formats date and time numbers as 12-hour text; only the clock reading is limited to Windows.
 */
#include "installer/local_date_time.h"

#ifdef _WIN32
#include "system/local_time.h"
#endif

String date_time_text(int year, int month, int day, int hour, int minute, int second)
{
    char letter = 'a';
    if (hour >= 12) {
        hour -= 12;
        letter = 'p';
    }
    // Noon is 0 by now, like midnight; 13 is already 1.
    if (hour == 0)
        hour = 12;
    String text;
    text.format("%d/%d/%d %d:%02d:%02d%c", month, day, year, hour, minute, second, letter);
    return text;
}

#ifdef _WIN32
String local_date_time_text()
{
    // Read once, so that all six fields belong together.
    LocalTime now = local_time_now();
    return date_time_text(now.year, now.month, now.day, now.hour, now.minute, now.second);
}
#endif
