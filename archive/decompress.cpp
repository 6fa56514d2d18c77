/*
 * Expands a compressed block held in memory in one call, resuming the token decoder in a larger
 * output whenever a token lacks room. The caller's buffer is replaced at the very end, so a fault
 * leaves it as it was.
 */
#include "archive/decompress.h"

#include "archive/compressed_block.h"
#include "archive/little_endian.h"
#include "archive/token_decoder.h"

#include <cstdint>

bool is_compressed_block(const uint8_t* data, int64_t length)
{
    // The length test comes before u32_at, which needs four bytes.
    return data && length > COMPRESSED_MIN_BLOCK && u32_at(data) == COMPRESSED_MAGIC;
}

BlockDecoding decompress_block(const uint8_t* data, int32_t length, Buffer& out)
{
    BlockDecoding result;
    if (!is_compressed_block(data, length))
        return result;
    result.compressed = true;

    // The output starts at twice the block and doubles when a token does not fit.
    constexpr int32_t OUTPUT_MAX = INT32_MAX - BUFFER_HEADROOM;
    // A 1,000-byte block starts with 2,000 bytes of output, then gets 4,000; the test against half
    // of OUTPUT_MAX keeps the doubling from overflowing.
    Buffer output(length <= OUTPUT_MAX / 2 ? 2 * length : OUTPUT_MAX);
    TokenWindow window;
    window.in = data + COMPRESSED_MAGIC_SIZE;
    window.in_end = data + length;
    window.out = output.data();
    window.out_end = output.data() + output.size();
    for (;;) {
        TokenStop stop = decode_tokens(window);
        // Kept as a count, because resize may move the storage and leave window.out pointing at
        // the old one.
        int32_t written = static_cast<int32_t>(window.out - output.data());
        int32_t position = static_cast<int32_t>(window.in - data);
        if (stop == TokenStop::need_input) {
            if (window.in != window.in_end) {
                result.fault = ReadFault::of(FaultKind::past_the_end, int64_t(position) + window.token_size, length);
                return result;
            }
            output.resize(written);
            break;
        }
        if (stop == TokenStop::bad_distance) {
            result.fault = ReadFault::of(FaultKind::bad_distance, written, window.distance, window.negated_control);
            return result;
        }
        if (output.size() == OUTPUT_MAX) {
            result.fault = ReadFault::of(FaultKind::too_large);
            return result;
        }
        output.resize(output.size() <= OUTPUT_MAX / 2 ? 2 * output.size() : OUTPUT_MAX);
        window.out = output.data() + written;
        window.out_end = output.data() + output.size();
    }
    output.seek(0);
    out = static_cast<Buffer&&>(output);
    return result;
}

BlockDecoding decompress_buffer(Buffer& buffer)
{
    Buffer decoded;
    BlockDecoding result = decompress_block(buffer.data(), buffer.size(), decoded);
    // Both tests are needed: bytes that are not compressed carry no fault either, and decoded is
    // then empty.
    if (result.compressed && result.fault.ok())
        buffer = static_cast<Buffer&&>(decoded);
    return result;
}
