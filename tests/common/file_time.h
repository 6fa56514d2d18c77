// A file's last-write time set from a test, on the Linux side.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <utime.h>

inline void set_modified_time(const std::string& path, time_t moment)
{
    struct utimbuf times {moment, moment};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}
