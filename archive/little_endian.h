// The archive's integers lie little-endian (archive/FORMAT.md, section 1): the
// one way its readers take them from bytes, whatever the host.
#pragma once

#include <cstdint>

inline uint32_t u16_at(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
}

inline uint32_t u32_at(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
