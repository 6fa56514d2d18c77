// Feeds a whole program file, read as the setup program reads it: the layout (trailer,
// preamble, descrambling, decompression, fields), the stub's checksum, the data
// area and its entries (the input form "header" of
// tests/fuzz/archive_inputs.h). Every input must end in success or in a fault
// the reader names, with both readings of the data area agreeing; anything
// else is told and fatal, and so is every sanitizer report.
#include "tests/fuzz/archive_inputs.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Kept from one input to the next, as the setup program keeps them between
// its two readings.
StreamBuffers buffers;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    archive_inputs::Outcome outcome = archive_inputs::run_installer(data, size, &buffers);
    if (!outcome.broken.empty()) {
        std::fprintf(stderr, "header_fuzz: %s (outcome %s)\n", outcome.broken.c_str(),
                     archive_inputs::outcome_name(outcome.fault).c_str());
        std::abort();
    }
    return 0;
}
