#include "system/file_date.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(FileDate, NewDateHoldsNoDate)
{
    FileDate date;
    EXPECT_FALSE(date.has_date());
    EXPECT_EQ(0, date.year);
    EXPECT_EQ(0, date.month);
    EXPECT_EQ(0, date.day);
    EXPECT_EQ(0, date.hour);
    EXPECT_EQ(0, date.minute);
    EXPECT_EQ(0, date.second);
}

TEST(FileDate, StoredFormIsSixInt32InFieldOrder)
{
    const int32_t stored[6] = {1999, 2, 10, 9, 5, 7};
    FileDate date;
    std::memcpy(&date, stored, sizeof stored);
    EXPECT_EQ(1999, date.year);
    EXPECT_EQ(2, date.month);
    EXPECT_EQ(10, date.day);
    EXPECT_EQ(9, date.hour);
    EXPECT_EQ(5, date.minute);
    EXPECT_EQ(7, date.second);
}

struct TextCase {
    FileDate date;
    const char* text;
};

TEST(FileDate, ToTextUsesTwelveHourClock)
{
    const TextCase cases[] = {
        {{2000, 1, 1, 0, 0, 0}, "1/1/2000 12:00:00a"},
        {{1999, 2, 10, 9, 5, 7}, "2/10/1999 9:05:07a"},
        {{2001, 3, 4, 11, 59, 59}, "3/4/2001 11:59:59a"},
        {{2001, 3, 4, 12, 30, 0}, "3/4/2001 12:30:00p"},
        {{2001, 3, 4, 13, 0, 1}, "3/4/2001 1:00:01p"},
        {{1998, 12, 31, 23, 59, 59}, "12/31/1998 11:59:59p"},
        // The year is printed in full, at least two digits.
        {{5, 6, 7, 8, 9, 10}, "6/7/05 8:09:10a"},
        // The no-date value still formats; callers test has_date first.
        {{}, "0/0/00 12:00:00a"},
    };
    for (const TextCase& c : cases)
        EXPECT_STREQ(c.text, c.date.to_text().c_str()) << "expected " << c.text;
}

TEST(FileDate, EqualDatesAreLessOrEqualButNotLess)
{
    FileDate a{1999, 2, 10, 9, 5, 7};
    FileDate b{1999, 2, 10, 9, 5, 7};
    EXPECT_FALSE(a.less_than(b));
    EXPECT_TRUE(a.less_or_equal(b));
    EXPECT_FALSE(b.less_than(a));
    EXPECT_TRUE(b.less_or_equal(a));
}

TEST(FileDate, FirstDifferingFieldDecides)
{
    const FileDate base{1999, 6, 15, 12, 30, 30};
    // Each later date raises one field and lowers every field after it, so a
    // comparison that looked at a later field first would get it wrong.
    const FileDate later[] = {
        {2000, 1, 1, 0, 0, 0},      // year
        {1999, 7, 1, 0, 0, 0},      // month
        {1999, 6, 16, 0, 0, 0},     // day
        {1999, 6, 15, 13, 0, 0},    // hour
        {1999, 6, 15, 12, 31, 0},   // minute
        {1999, 6, 15, 12, 30, 31},  // second: one second later on the same day
    };
    for (const FileDate& other : later) {
        SCOPED_TRACE(other.to_text().c_str());
        EXPECT_TRUE(base.less_than(other));
        EXPECT_TRUE(base.less_or_equal(other));
        EXPECT_FALSE(other.less_than(base));
        EXPECT_FALSE(other.less_or_equal(base));
    }
}

TEST(FileDate, NoDateIsEarlierThanAnyDate)
{
    // A file whose date cannot be read counts as older than a dated one.
    FileDate none;
    FileDate dated{1980, 1, 1, 0, 0, 0};
    EXPECT_TRUE(none.less_than(dated));
    EXPECT_FALSE(dated.less_or_equal(none));
}

TEST(FileDate, ValidDates)
{
    const FileDate valid[] = {
        {1999, 2, 10, 9, 5, 7},
        {1601, 1, 1, 0, 0, 0},
        {30827, 12, 31, 23, 59, 59},
        {2000, 2, 29, 12, 0, 0}, // divisible by 400: a leap year
        {2024, 2, 29, 12, 0, 0},
        {2023, 4, 30, 0, 0, 0},
        {2023, 1, 31, 0, 0, 0},
    };
    for (const FileDate& date : valid)
        EXPECT_TRUE(date.is_valid()) << date.to_text().c_str();

    const FileDate invalid[] = {
        {},                        // no date
        {2010, 0, 5, 6, 7, 8},
        {2010, 13, 5, 6, 7, 8},
        {2010, -1, 5, 6, 7, 8},
        {2010, 4, 0, 6, 7, 8},
        {2010, 4, 31, 6, 7, 8},    // April has 30 days
        {2011, 2, 29, 6, 7, 8},    // not a leap year
        {1900, 2, 29, 6, 7, 8},    // divisible by 100 only
        {2010, 1, 32, 6, 7, 8},
        {2010, 4, 5, 24, 0, 0},
        {2010, 4, 5, -1, 0, 0},
        {2010, 4, 5, 6, 60, 0},
        {2010, 4, 5, 6, 7, 60},
        {2010, 4, 5, 6, 7, -1},
        {1600, 12, 31, 23, 59, 59},
        {30828, 1, 1, 0, 0, 0},
        {2010 + 65536, 4, 5, 6, 7, 8},
        {2010, 4 + 65536, 5, 6, 7, 8},
    };
    for (const FileDate& date : invalid)
        EXPECT_FALSE(date.is_valid()) << date.to_text().c_str();
}

TEST(FileDate, FieldsCompareAsSignedIntegers)
{
    FileDate negative{-1, 1, 1, 0, 0, 0};
    FileDate zero{0, 1, 1, 0, 0, 0};
    EXPECT_TRUE(negative.less_than(zero));
    EXPECT_FALSE(zero.less_than(negative));
}

} // namespace
