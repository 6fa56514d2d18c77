// The compressed block: the constants that the compressor and the decoder share.
// The byte layout is described in archive/FORMAT.md.
#pragma once

#include <cstdint>

constexpr uint32_t COMPRESSED_MAGIC = 0x9EC72BA0; // bytes A0 2B C7 9E
constexpr int32_t COMPRESSED_MAGIC_SIZE = 4;
// A block must be longer than this to count as compressed.
constexpr int32_t COMPRESSED_MIN_BLOCK = 5;

// Control bytes, read as signed 8-bit values.
constexpr int SHORT_LITERAL_MAX = 127;  // 1..127: that many literal bytes follow
constexpr int LONG_LITERAL_CONTROL = 0; // uint16 count, then that many bytes
constexpr int LONG_LITERAL_MAX = 65535;
constexpr int FILL_CONTROL = -128;      // value byte, count byte k: k + 6 copies
constexpr int FILL_MIN = 6;
constexpr int FILL_MAX = 261;
// -127..-1: a copy of -c + 4 bytes from d + 4 bytes back (uint16 d follows).
constexpr int MATCH_MIN = 5;
constexpr int MATCH_MAX = 131;
constexpr int DISTANCE_MIN = 4;
constexpr int DISTANCE_MAX = 65539;
