// The archive's integers lie little-endian (archive/FORMAT.md, section 1): the
// one way its readers take them from bytes, whatever the host. On a
// little-endian host that is one load of the host's own order.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define QV_LITTLE_ENDIAN_HOST 1
#else
#define QV_LITTLE_ENDIAN_HOST 0
#endif

inline uint32_t u16_at(const uint8_t* bytes)
{
#if QV_LITTLE_ENDIAN_HOST
    uint16_t value;
    std::memcpy(&value, bytes, 2);
    return value;
#else
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
#endif
}

inline uint32_t u32_at(const uint8_t* bytes)
{
#if QV_LITTLE_ENDIAN_HOST
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
#else
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
#endif
}
