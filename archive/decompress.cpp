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

TokenStop decode_block_tokens(TokenWindow& window, bool last_input, int64_t length, ReadFault& fault)
{
    TokenStop stop = decode_tokens(window);
    if (stop == TokenStop::bad_distance)
        fault = ReadFault::of(FaultKind::bad_distance, window.history, window.distance, window.negated_control);
    else if (stop == TokenStop::need_input && last_input && window.in != window.in_end)
        fault = ReadFault::of(FaultKind::past_the_end, window.in_position + window.token_size, length);
    return stop;
}

BlockDecoding decompress_block(const uint8_t* data, int32_t length, Buffer& out)
{
    BlockDecoding result;
    if (!is_compressed_block(data, length))
        return result;
    result.compressed = true;

    // The output starts at twice the block and doubles when a token does not fit;
    // the bytes decoded so far are the window's history.
    constexpr int32_t OUTPUT_MAX = INT32_MAX - BUFFER_HEADROOM;
    Buffer output;
    TokenWindow window;
    window.in = data + COMPRESSED_MAGIC_SIZE;
    window.in_end = data + length;
    window.in_position = COMPRESSED_MAGIC_SIZE;
    for (int32_t size = length;;) {
        if (output.size() == OUTPUT_MAX) { // after a decoding into the most it may hold
            result.fault = ReadFault::numbered(FaultKind::too_large);
            break;
        }
        size = size <= OUTPUT_MAX / 2 ? 2 * size : OUTPUT_MAX;
        output.resize(size);
        window.out = output.data() + window.history;
        window.out_end = output.data() + size;
        if (decode_block_tokens(window, true /*last_input*/, length, result.fault) != TokenStop::need_space)
            break;
    }
    if (result.fault)
        return result;
    output.resize(static_cast<int32_t>(window.history));
    output.seek(0);
    out = static_cast<Buffer&&>(output);
    return result;
}

BlockDecoding decompress_buffer(Buffer& buffer)
{
    // The block is read to its end before out takes the decoded bytes.
    return decompress_block(buffer.data(), buffer.size(), buffer);
}
