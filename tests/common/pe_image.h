// Small Windows programs made byte by byte for the tests of the signature code:
// a DOS header, the PE header at 0x40 and an optional header of either kind
// with 16 empty data directory entries, then filler. And what signing does to a
// program file, done the same way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pe_image {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t PE32 = 0x10B;
constexpr uint16_t PE32_PLUS = 0x20B;
constexpr size_t HEADER_AT = 0x40;               // "PE\0\0"
constexpr size_t OPTIONAL_AT = HEADER_AT + 24;   // after the COFF header
constexpr size_t CHECKSUM_AT = OPTIONAL_AT + 64;
constexpr size_t HEADERS_END = OPTIONAL_AT + 240; // the larger optional header's end
constexpr uint8_t FILLER = 0xCC;

inline size_t directory_count_at(uint16_t kind)
{
    return OPTIONAL_AT + (kind == PE32 ? 92 : 108);
}

inline size_t security_entry_at(uint16_t kind)
{
    return directory_count_at(kind) + 4 + 4 * 8;
}

inline void put_u16(Bytes& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline void put_u32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t u32_at(const Bytes& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// A program of size bytes (at least HEADERS_END) with the linker's checksum.
inline Bytes program(uint16_t kind, size_t size)
{
    Bytes bytes(size, FILLER);
    std::fill(bytes.begin(), bytes.begin() + HEADERS_END, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put_u32(bytes, 0x3C, HEADER_AT);
    bytes[HEADER_AT] = 'P';
    bytes[HEADER_AT + 1] = 'E';
    put_u16(bytes, HEADER_AT + 4 + 16, kind == PE32 ? 224 : 240);
    put_u16(bytes, OPTIONAL_AT, kind);
    put_u32(bytes, CHECKSUM_AT, 0x0001C987);
    put_u32(bytes, directory_count_at(kind), 16);
    return bytes;
}

// What signing does: pads the file with zero bytes to a multiple of 8, appends
// a certificate table of table_size bytes (a multiple of 8), names it in the
// security entry and sets the checksum field.
inline void sign(Bytes& file, uint16_t kind, size_t table_size = 32)
{
    file.resize((file.size() + 7) / 8 * 8, 0);
    const size_t table = file.size();
    file.resize(table + table_size, 0x30);
    put_u32(file, table, static_cast<uint32_t>(table_size));
    put_u32(file, security_entry_at(kind), static_cast<uint32_t>(table));
    put_u32(file, security_entry_at(kind) + 4, static_cast<uint32_t>(table_size));
    put_u32(file, CHECKSUM_AT, 0x0001C562);
}

} // namespace pe_image
