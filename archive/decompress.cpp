#include "archive/decompress.h"

#include "archive/compressed_block.h"
#include "core32/fatal.h"

#include <cstdint>
#include <cstring>

namespace {

uint16_t read_u16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t read_u32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// A token that needs bytes beyond the block: b is where it would have ended.
[[noreturn]] void past_the_end(int64_t token_end, int32_t length)
{
    fatal_error("Decompress error 2 b=%d max=%d", static_cast<int>(token_end), static_cast<int>(length));
}

// Walks the tokens without writing anything: every malformed token is fatal
// exactly where decoding would meet it, and the result is the decoded length.
// The block format does not store that length; knowing it lets the output be
// allocated once, at its final size, instead of grown and copied.
int64_t checked_decoded_length(const uint8_t* data, int32_t length)
{
    int64_t written = 0;
    int32_t p = COMPRESSED_MAGIC_SIZE;
    while (p < length) {
        int c = static_cast<int8_t>(data[p]);
        ++p;
        if (c > 0) {
            // Short literal: c bytes follow.
            int64_t end = static_cast<int64_t>(p) + c;
            if (end > length)
                past_the_end(end, length);
            written += c;
            p += c;
        } else if (c == LONG_LITERAL_CONTROL) {
            // Long literal: a 16-bit count, then that many bytes (possibly none).
            if (static_cast<int64_t>(p) + 2 > length)
                past_the_end(static_cast<int64_t>(p) + 2, length);
            int32_t n = read_u16(data + p);
            p += 2;
            int64_t end = static_cast<int64_t>(p) + n;
            if (end > length)
                past_the_end(end, length);
            written += n;
            p += n;
        } else if (c == FILL_CONTROL) {
            // Fill run: value, then k for k + 6 copies.
            if (static_cast<int64_t>(p) + 2 > length)
                past_the_end(static_cast<int64_t>(p) + 2, length);
            written += data[p + 1] + FILL_MIN;
            p += 2;
        } else {
            // Back-reference: -c + 4 bytes from d + 4 bytes back. The source must lie
            // wholly inside what is already written: a copy never overlaps itself.
            if (static_cast<int64_t>(p) + 2 > length)
                past_the_end(static_cast<int64_t>(p) + 2, length);
            int32_t distance = read_u16(data + p) + DISTANCE_MIN;
            int32_t count = -c + 4;
            if (distance > written || distance < count)
                fatal_error("Decompress error 1: %d %d %d", static_cast<int>(written), static_cast<int>(distance), -c);
            written += count;
            p += 2;
        }
        if (written > INT32_MAX - BUFFER_HEADROOM)
            fatal_error("Out of memory");
    }
    // Every token stops at or before the end, so the loop ends exactly there.
    if (p != length)
        past_the_end(p, length);
    return written;
}

// Writes the decoded bytes of a block that checked_decoded_length accepted.
void expand(const uint8_t* data, int32_t length, uint8_t* out)
{
    uint8_t* at = out;
    int32_t p = COMPRESSED_MAGIC_SIZE;
    while (p < length) {
        int c = static_cast<int8_t>(data[p]);
        ++p;
        if (c > 0) {
            std::memcpy(at, data + p, static_cast<size_t>(c));
            at += c;
            p += c;
        } else if (c == LONG_LITERAL_CONTROL) {
            int32_t n = read_u16(data + p);
            p += 2;
            std::memcpy(at, data + p, static_cast<size_t>(n));
            at += n;
            p += n;
        } else if (c == FILL_CONTROL) {
            int32_t n = data[p + 1] + FILL_MIN;
            std::memset(at, data[p], static_cast<size_t>(n));
            at += n;
            p += 2;
        } else {
            int32_t distance = read_u16(data + p) + DISTANCE_MIN;
            int32_t count = -c + 4;
            std::memcpy(at, at - distance, static_cast<size_t>(count));
            at += count;
            p += 2;
        }
    }
}

} // namespace

bool decompress_block(const uint8_t* data, int32_t length, Buffer& out)
{
    if (!data || length <= COMPRESSED_MIN_BLOCK || read_u32(data) != COMPRESSED_MAGIC)
        return false;
    int32_t decoded = static_cast<int32_t>(checked_decoded_length(data, length));
    Buffer output(decoded);
    if (decoded > 0)
        expand(data, length, output.data());
    output.seek(0);
    out = static_cast<Buffer&&>(output);
    return true;
}

bool decompress_buffer(Buffer& buffer)
{
    Buffer decoded;
    if (!decompress_block(buffer.data(), buffer.size(), decoded))
        return false;
    buffer = static_cast<Buffer&&>(decoded);
    return true;
}
