// Replays the decoder's corpus (tests/corpus/decompress/, compiled in). A file's
// name says what it must do: ok-* decodes, raw-* is not a compressed block, err1-*
// and err2-* end in the fault behind that error of the setup program (bad_distance,
// past_the_end). Inputs found by fuzzing join the corpus under the name of what
// they should do.
#include "tests/portable/decode_outcome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CorpusFile {
    const char* name;
    const char* bytes;
    size_t size;
};

const CorpusFile corpus[] = {
#include "decompress_corpus.inc"
};

bool starts_with(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

TEST(DecompressCorpus, EveryFileEndsAsItsNameSays)
{
    ASSERT_GE(sizeof corpus / sizeof corpus[0], 30u);
    for (const CorpusFile& file : corpus) {
        SCOPED_TRACE(file.name);
        std::vector<uint8_t> block(file.bytes, file.bytes + file.size);
        DecodeOutcome outcome = decode_block(block);
        std::string name = file.name;
        if (starts_with(name, "ok-")) {
            EXPECT_EQ(outcome.fault, ReadFault());
            EXPECT_TRUE(outcome.decoded());
        } else if (starts_with(name, "raw-")) {
            EXPECT_FALSE(outcome.compressed);
            EXPECT_EQ(outcome.fault, ReadFault());
        } else if (starts_with(name, "err1-")) {
            ASSERT_EQ(outcome.fault.kind, FaultKind::bad_distance) << testing::PrintToString(outcome.fault);
            const int64_t cursor = outcome.fault.a, distance = outcome.fault.b, negated_control = outcome.fault.c;
            // The numbers describe a copy that reaches before the start or overlaps.
            EXPECT_TRUE(distance > cursor || distance < negated_control + 4) << testing::PrintToString(outcome.fault);
            EXPECT_GE(distance, 4);
            EXPECT_LE(distance, 65539);
            EXPECT_GE(negated_control, 1);
            EXPECT_LE(negated_control, 127);
        } else if (starts_with(name, "err2-")) {
            ASSERT_EQ(outcome.fault.kind, FaultKind::past_the_end) << testing::PrintToString(outcome.fault);
            EXPECT_EQ(outcome.fault.b, static_cast<int64_t>(file.size));
            EXPECT_GT(outcome.fault.a, outcome.fault.b);
        } else {
            ADD_FAILURE() << "corpus file without an expectation in its name";
        }
    }
}

} // namespace
