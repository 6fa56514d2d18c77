// A growable block of bytes with one read/write position, the cursor. It holds what
// is not text: file contents, the archive header while it is descrambled and parsed,
// the decompressor's output.
//
// Reading takes bytes from the cursor on; reading past the end is not an error: the
// missing bytes read as zeros (texts as empty), the result is false and the cursor
// still advances, so at_end() stays true. Writing puts bytes at the cursor and grows
// the buffer when the cursor passes its end. Multi-byte values lie little-endian.
//
// Storage comes from mem_alloc/mem_realloc; a Buffer owns it alone and is never
// copied (it can be moved, and attach/detach hand the block over).
#pragma once

#include "core32/register_arguments.h"

#include <cstdint>

class String;

// Storage grows to the new size plus this many bytes.
constexpr int32_t BUFFER_HEADROOM = 64;
// Storage shrinks only when more than this many allocated bytes would lie beyond the size.
constexpr int32_t BUFFER_SHRINK_SLACK = 512;
// The checksum's start value.
constexpr uint32_t BUFFER_CHECKSUM_SEED = 0x79E2BC9D;

class Buffer {
public:
    Buffer() = default;
    // An uninitialised block of n bytes (none for n < 1); the cursor is 0.
    IN_REGISTERS explicit Buffer(int32_t n);
    IN_REGISTERS ~Buffer();

    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    // The other buffer is left empty.
    IN_REGISTERS Buffer(Buffer&& other) noexcept;
    IN_REGISTERS Buffer& operator=(Buffer&& other) noexcept;

    // Frees the storage; every field becomes 0, the cursor too.
    IN_REGISTERS void release();

    // Sets the size to n. Growing reallocates to n + 64 bytes; shrinking keeps the
    // block unless more than 512 bytes would lie beyond the size. New bytes are not
    // initialised and the cursor does not move, except that n < 1 releases everything.
    IN_REGISTERS void resize(int32_t n);
    // Grows the size to at least n, never shrinks. True when the block was reallocated.
    IN_REGISTERS bool ensure_size(int32_t n);
    // Drops everything behind the cursor.
    IN_REGISTERS void truncate_at_cursor();

    // Adopts a block from mem_alloc of n bytes: size, capacity and cursor become n.
    // A null block with n > 0, or n < 0, is an internal error.
    IN_REGISTERS void attach(void* block, int32_t n);
    // Hands the block over (the caller frees it with mem_free); the buffer is left empty.
    IN_REGISTERS uint8_t* detach();

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    int32_t size() const { return size_; }
    int32_t capacity() const { return capacity_; }
    int32_t cursor() const { return cursor_; }

    // 0 <= pos <= size: moves the cursor and gives true; otherwise false, no move.
    IN_REGISTERS bool seek(int32_t pos);
    bool at_end() const { return cursor_ < 0 || cursor_ >= size_; }

    // Copies n bytes from the cursor into dest and advances the cursor by n. Bytes
    // beyond the end arrive as zeros and give false. n = 0 is true; a null dest or
    // n < 0 is false and changes nothing.
    IN_REGISTERS bool read(void* dest, int32_t n);
    // A little-endian word read through read(): a short read gives false and the
    // missing bytes count as zeros.
    IN_REGISTERS bool read_u32(uint32_t& value);
    IN_REGISTERS bool read_i32(int32_t& value);
    // The 0-terminated text at the cursor; the cursor steps over its terminator.
    // False when the cursor is at the end or the text runs into the end without a
    // terminator (out then holds what was there and the cursor stops at the end).
    IN_REGISTERS bool read_string(String& out);
    // As read_string, without storing the text.
    IN_REGISTERS bool skip_string();
    // The length of the text that read_string would read, without reading it: up
    // to its terminator or the end of the content; 0 at the end.
    IN_REGISTERS int32_t string_length() const;
    // read_string for chained reads: buffer >> name >> path.
    Buffer& operator>>(String& out)
    {
        read_string(out);
        return *this;
    }

    // Advances the cursor by n (n < 1 is an internal error), growing the buffer to
    // reach it, and returns the n bytes that end at the new cursor, for the caller to
    // fill. When the cursor stood past the end, the gap up to it is zeroed.
    IN_REGISTERS uint8_t* write_space(int32_t n);
    // n <= 0 does nothing; a null src is an internal error.
    IN_REGISTERS void write(const void* src, int32_t n);
    IN_REGISTERS void write_fill(uint8_t value, int32_t n);
    // Copies count bytes from offset to the cursor and advances it. The source must
    // end at or before the cursor (a range that would overlap its copy is refused)
    // and the cursor must lie within the content; false otherwise, nothing changes.
    IN_REGISTERS bool copy_within(int32_t offset, int32_t count);

    // XORs every byte of the content with the key byte.
    IN_REGISTERS void xor_bytes(uint8_t key);
    // XORs byte i of the content with byte (i mod 4) of the key word, lowest byte
    // first. Applying it twice restores the content.
    IN_REGISTERS void xor_key(uint32_t key);
    // The archive's checksum of the content (block_checksum).
    IN_REGISTERS uint32_t checksum() const;

private:
    uint8_t* data_ = nullptr;
    int32_t size_ = 0;
    int32_t capacity_ = 0;
    int32_t cursor_ = 0;
};

// The archive's additive checksum of size bytes: the seed, plus every complete
// little-endian word, plus each of the 1 to 3 trailing bytes as a signed byte,
// plus the length, all modulo 2^32.
uint32_t block_checksum(const uint8_t* data, int32_t size);
