#include "archive/decompress.h"

#include "archive/compressed_block.h"
#include "core32/fatal.h"

#include <cstdint>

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

// Makes room for n more bytes at the cursor. The buffer's size runs ahead of the
// cursor and grows by doubling, so a block that expands far beyond the first
// estimate costs a few reallocations rather than one per token.
void reserve_output(Buffer& output, int32_t n)
{
    int64_t needed = static_cast<int64_t>(output.cursor()) + n;
    if (needed <= output.size())
        return;
    int64_t doubled = static_cast<int64_t>(output.size()) * 2;
    int64_t limit = INT32_MAX - BUFFER_HEADROOM;
    int64_t target = doubled > needed ? doubled : needed;
    if (target > limit)
        target = needed; // too large a doubling: let the buffer decide what it can hold
    if (target > INT32_MAX)
        fatal_error("Out of memory");
    output.ensure_size(static_cast<int32_t>(target));
}

} // namespace

bool decompress_block(const uint8_t* data, int32_t length, Buffer& out)
{
    if (!data || length <= COMPRESSED_MIN_BLOCK || read_u32(data) != COMPRESSED_MAGIC)
        return false;

    // Twice the input covers the usual ratios; the cursor marks the end of the output.
    int64_t estimate = static_cast<int64_t>(length) * 2;
    if (estimate > INT32_MAX - BUFFER_HEADROOM)
        estimate = length;
    Buffer output(static_cast<int32_t>(estimate));

    int32_t p = COMPRESSED_MAGIC_SIZE;
    while (p < length) {
        int c = static_cast<int8_t>(data[p]);
        ++p;
        if (c > 0) {
            // Short literal: c bytes follow.
            int64_t end = static_cast<int64_t>(p) + c;
            if (end > length)
                past_the_end(end, length);
            reserve_output(output, c);
            output.write(data + p, c);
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
            reserve_output(output, n);
            output.write(data + p, n);
            p += n;
        } else if (c == FILL_CONTROL) {
            // Fill run: value, then k for k + 6 copies.
            if (static_cast<int64_t>(p) + 2 > length)
                past_the_end(static_cast<int64_t>(p) + 2, length);
            int32_t n = data[p + 1] + FILL_MIN;
            reserve_output(output, n);
            output.write_fill(data[p], n);
            p += 2;
        } else {
            // Back-reference: -c + 4 bytes from d + 4 bytes back. The source must lie
            // wholly inside what is already written: a copy never overlaps itself.
            if (static_cast<int64_t>(p) + 2 > length)
                past_the_end(static_cast<int64_t>(p) + 2, length);
            int32_t distance = read_u16(data + p) + DISTANCE_MIN;
            int32_t count = -c + 4;
            int32_t cursor = output.cursor();
            if (distance > cursor || distance < count)
                fatal_error("Decompress error 1: %d %d %d", static_cast<int>(cursor),
                            static_cast<int>(distance), -c);
            reserve_output(output, count);
            if (!output.copy_within(cursor - distance, count))
                fatal_error("Decompress error 1: %d %d %d", static_cast<int>(cursor),
                            static_cast<int>(distance), -c);
            p += 2;
        }
    }
    // Every token stops at or before the end, so the loop ends exactly there.
    if (p != length)
        past_the_end(p, length);

    output.truncate_at_cursor();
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
