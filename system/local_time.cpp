/*
 * Converts a single clock reading, so all fields belong to the same moment.
 */
#include "system/local_time.h"

#include <windows.h>

LocalTime local_time_now()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return LocalTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}
