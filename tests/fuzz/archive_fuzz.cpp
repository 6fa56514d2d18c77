// One fuzz target of the archive's readers, built three times (tests/fuzz/
// CMakeLists.txt): QV_FUZZ_RUN names the input form of tests/fuzz/archive_inputs.h
// that the bytes are fed as, QV_FUZZ_NAME the target.
// - header_fuzz (run_installer): a whole program file, read as the setup
//   program reads it: the layout (trailer, preamble, descrambling,
//   decompression, fields), the stub's checksum, the data area and its entries;
// - data_area_fuzz (run_data_area): a data area in one piece or several, checked
//   (check_data_area) and read again entry by entry (EntryReader);
// - pieces_fuzz (run_pieces): a set of continuation files walked by find_pieces
//   and then read as the data area.
// Every input must end in success or in a fault the reader names, with both
// readings of the data area agreeing; anything else is told and fatal, and so
// is every sanitizer report.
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
    archive_inputs::Outcome outcome = archive_inputs::QV_FUZZ_RUN(data, size, &buffers);
    if (!outcome.broken.empty()) {
        std::fprintf(stderr, "%s: %s (outcome %s)\n", QV_FUZZ_NAME, outcome.broken.c_str(),
                     archive_inputs::outcome_name(outcome.fault).c_str());
        std::abort();
    }
    return 0;
}
