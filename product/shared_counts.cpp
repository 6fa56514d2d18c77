#include "product/shared_counts.h"

SharedCounts::SharedCounts() : key_(SHARED_COUNTS_KEY, false /*current_user*/) {}

uint32_t SharedCounts::count(const String& path) const
{
    ScopedCurrentKey current(key_.key());
    return reg_get_dword(path.c_str(), 0);
}

bool SharedCounts::add(const String& path)
{
    ScopedCurrentKey current(key_.key());
    // A missing value reads as 0, so the first product writes 1.
    return reg_set_dword(path.c_str(), reg_get_dword(path.c_str(), 0) + 1, 0);
}

void SharedCounts::release(const String& path)
{
    // With the last product (or none) the value goes.
    uint32_t now = count(path);
    set(path, now > 1 ? now - 1 : 0);
}

bool SharedCounts::set(const String& path, uint32_t count)
{
    ScopedCurrentKey current(key_.key());
    return reg_set_dword(path.c_str(), count, REG_DELETE_IF_EMPTY);
}
