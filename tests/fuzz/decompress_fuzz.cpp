// Feeds arbitrary bytes to the decoder, which must decode them, refuse them as not
// compressed, or report one of its two faults (bad_distance, past_the_end), without
// touching a byte outside the block, and exactly as the reference decoder of
// tests/portable/decode_outcome.h does: the block in memory, and streamed through
// small windows shaped by the last bytes. (The compressor's round trip over the
// same bytes is compress_fuzz: the compressor's tables make it a hundred times
// slower than the decoder.)
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// A broken promise of the decoder (decode_outcome.h's stream_decode checks them),
// told and then fatal.
struct Broken {
    std::ostringstream message;
    template <typename T>
    Broken& operator<<(const T& part)
    {
        message << part;
        return *this;
    }
    ~Broken()
    {
        std::fprintf(stderr, "decompress_fuzz: %s\n", message.str().c_str());
        std::abort();
    }
};

} // namespace

#define DECODER_PROMISE_BROKEN() Broken()

#include "archive/decompress.h"
#include "tests/portable/decode_outcome.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "decompress_fuzz: %s\n", what);
        std::abort();
    }
}

void require_same(const DecodeOutcome& reference, const DecodeOutcome& tried, bool whole_output, const char* how)
{
    require(tried.compressed == reference.compressed, how);
    require(tried.fault == reference.fault, how);
    if (whole_output || reference.fault.ok())
        require(tried.output == reference.output, how);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> block(data, data + size);
    const DecodeOutcome reference = reference_decode(block);
    const DecodeOutcome in_memory = decode_block(block); // an exact copy: reads beyond it are caught
    require(in_memory.fault.ok() || in_memory.fault.kind == FaultKind::bad_distance ||
                in_memory.fault.kind == FaultKind::past_the_end,
            "a fault other than the decoder's two");
    require_same(reference, in_memory, false, "decompress_block differs from the reference");
    if (size >= 2) {
        const StreamShape shape{1 + data[size - 1] % 300, 1 + data[size - 2] * 4};
        require_same(reference, stream_decode(block, shape), true, "streaming differs from the reference");
    }
    return 0;
}
