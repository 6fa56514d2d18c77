// Feeds arbitrary bytes to the decoder, which must decode them, refuse them as not
// compressed, or end in one of its two fatal errors, without touching a byte
// outside the block. The same bytes then go through the compressor, whose block
// must decode back to exactly them.
#include "archive/decompress.h"
#include "core32/fatal.h"
#include "tools/compressor.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct FatalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void raise(const char* message)
{
    throw FatalError(message);
}

bool starts_with(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_fatal_error_handler(&raise);
    std::vector<uint8_t> block(data, data + size); // exactly the block: reads beyond it are caught
    try {
        Buffer out;
        decompress_block(block.data(), static_cast<int32_t>(block.size()), out);
    } catch (const FatalError& error) {
        std::string message = error.what();
        if (!starts_with(message, "Decompress error 1: ") && !starts_with(message, "Decompress error 2 b="))
            std::abort();
    }

    int level = size > 0 ? 1 + data[0] % COMPRESSION_LEVEL_COUNT : 1;
    std::vector<uint8_t> compressed = compress_block(data, size, level);
    Buffer decoded;
    if (!decompress_block(compressed.data(), static_cast<int32_t>(compressed.size()), decoded))
        std::abort();
    if (static_cast<size_t>(decoded.size()) != size || (size > 0 && std::memcmp(decoded.data(), data, size) != 0))
        std::abort();
    return 0;
}
