// Replays the corpora of the archive fuzz targets (tests/corpus/header,
// data_area and pieces, compiled in), natively and under Wine: every input
// goes through the reader exactly as the fuzz target feeds it
// (tests/fuzz/archive_inputs.h) and must end in success or in a clean fault,
// the one its file name begins with ("ok-", "corrupt-120-", "past-the-end-",
// ...), with every promise of the reader kept. Inputs found by fuzzing join
// the corpus under the name of what they must do.
#include "tests/fuzz/archive_inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CorpusFile {
    const char* name;
    const char* bytes;
    size_t size;
};

const CorpusFile header_corpus[] = {
#include "header_corpus.inc"
};
const CorpusFile data_area_corpus[] = {
#include "data_area_corpus.inc"
};
const CorpusFile pieces_corpus[] = {
#include "pieces_corpus.inc"
};

using Run = archive_inputs::Outcome (*)(const uint8_t*, size_t, StreamBuffers*);

template <size_t N>
void replay(const CorpusFile (&corpus)[N], Run run)
{
    ASSERT_GE(N, 10u);
    StreamBuffers buffers; // shared, as the fuzz targets share theirs
    for (const CorpusFile& file : corpus) {
        SCOPED_TRACE(file.name);
        const std::vector<uint8_t> bytes(file.bytes, file.bytes + file.size); // exact size
        archive_inputs::Outcome outcome = run(bytes.data(), bytes.size(), &buffers);
        EXPECT_EQ(outcome.broken, "");
        const std::string expected = archive_inputs::outcome_name(outcome.fault) + "-";
        EXPECT_EQ(std::string(file.name).compare(0, expected.size(), expected), 0)
            << "the reader ends in " << archive_inputs::outcome_name(outcome.fault);
    }
}

TEST(ArchiveCorpus, HeaderInputsEndAsTheirNamesSay)
{
    replay(header_corpus, archive_inputs::run_installer);
}

TEST(ArchiveCorpus, DataAreaInputsEndAsTheirNamesSay)
{
    replay(data_area_corpus, archive_inputs::run_data_area);
}

TEST(ArchiveCorpus, PiecesInputsEndAsTheirNamesSay)
{
    replay(pieces_corpus, archive_inputs::run_pieces);
}

} // namespace
