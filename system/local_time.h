// The computer's local date and time, read from the system clock.
#pragma once

// Calendar fields of a local time, as the system gives them.
struct LocalTime {
    int year;   // full year, such as 2025
    int month;  // 1-12
    int day;    // 1-31
    int hour;   // 0-23
    int minute; // 0-59
    int second; // 0-59
};

// The local time now; milliseconds and the day of the week are dropped.
LocalTime local_time_now();
