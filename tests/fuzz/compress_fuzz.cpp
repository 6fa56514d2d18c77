// The compressor's round trip (tools/compressor.cpp): arbitrary bytes, at the
// level that the first byte chooses, must give a compressed block that decodes
// back to exactly them. A promise of the builder's writer rather than of a
// reader; kept apart from decompress_fuzz, which it would slow a hundredfold.
#include "archive/decompress.h"
#include "tools/compressor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int level = size > 0 ? 1 + data[0] % COMPRESSION_LEVEL_COUNT : 1;
    std::vector<uint8_t> compressed = compress_block(data, size, level);
    Buffer decoded;
    BlockDecoding decoding = decompress_block(compressed.data(), static_cast<int32_t>(compressed.size()), decoded);
    const char* broken = nullptr;
    if (!decoding.compressed || !decoding.fault.ok())
        broken = "the compressor's block does not decode";
    else if (static_cast<size_t>(decoded.size()) != size || (size > 0 && std::memcmp(decoded.data(), data, size) != 0))
        broken = "the compressor's block decodes to other bytes";
    if (broken) {
        std::fprintf(stderr, "compress_fuzz: %s\n", broken);
        std::abort();
    }
    return 0;
}
