/*
 * Checks the text made from separate date and time numbers, which takes the order month/day/year
 * and ends in a or p.
 */
#include "installer/local_date_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DateTimeText, TwelveHourClockWithoutLeadingZerosButForMinuteAndSecond)
{
    struct Case {
        int year, month, day, hour, minute, second;
        const char* text;
    };
    // The hour shown is the hour modulo 12, with 0 written as 12: 13 gives 1 with p, 0 gives 12
    // with a. The suffix changes at hour 12, not at 13.
    const std::vector<Case> cases = {
        {2025, 2, 7, 13, 5, 9, "2/7/2025 1:05:09p"},
        {2025, 2, 7, 12, 30, 0, "2/7/2025 12:30:00p"},   // noon is p
        {2025, 2, 7, 0, 30, 0, "2/7/2025 12:30:00a"},    // midnight shows as 12
        {2025, 2, 7, 0, 5, 0, "2/7/2025 12:05:00a"},
        {1999, 12, 31, 23, 59, 59, "12/31/1999 11:59:59p"},
        {1999, 12, 31, 11, 59, 59, "12/31/1999 11:59:59a"},
        {2024, 10, 10, 1, 0, 0, "10/10/2024 1:00:00a"},
        {5, 1, 1, 9, 0, 7, "1/1/5 9:00:07a"},            // the year as it is, not two digits
    };
    for (const Case& c : cases) {
        String text = date_time_text(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_STREQ(text.c_str(), c.text);
    }
}

} // namespace
