// Replays the decoder's corpus (tests/corpus/decompress/, compiled in). A file's
// name says what it must do: ok-* decodes, raw-* is not a compressed block, err1-*
// and err2-* end in that fatal error. Inputs found by fuzzing join the corpus under
// the name of what they should do.
#include "tests/portable/decode_outcome.h"

#include <gtest/gtest.h>

#include <cstdio>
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
            EXPECT_EQ(outcome.fatal, "");
            EXPECT_TRUE(outcome.result);
        } else if (starts_with(name, "raw-")) {
            EXPECT_EQ(outcome.fatal, "");
            EXPECT_FALSE(outcome.result);
        } else if (starts_with(name, "err1-")) {
            int cursor = -1, distance = -1, negated_control = -1;
            ASSERT_EQ(std::sscanf(outcome.fatal.c_str(), "Decompress error 1: %d %d %d", &cursor, &distance,
                                  &negated_control),
                      3)
                << outcome.fatal;
            // The numbers describe a copy that reaches before the start or overlaps.
            EXPECT_TRUE(distance > cursor || distance < negated_control + 4) << outcome.fatal;
            EXPECT_GE(distance, 4);
            EXPECT_LE(distance, 65539);
        } else if (starts_with(name, "err2-")) {
            int b = -1, max = -1;
            ASSERT_EQ(std::sscanf(outcome.fatal.c_str(), "Decompress error 2 b=%d max=%d", &b, &max), 2)
                << outcome.fatal;
            EXPECT_EQ(max, static_cast<int>(file.size));
            EXPECT_GT(b, max);
        } else {
            ADD_FAILURE() << "corpus file without an expectation in its name";
        }
    }
}

} // namespace
