// Replays the corpus of the manifest fuzz target (tests/corpus/manifest/): each
// file is loaded as manifest.toml by the builder's manifest reader, exactly as
// manifest_fuzz feeds it (tests/fuzz/manifest_input.h), and must be taken
// ("ok-...") or refused with a BuildError ("refused-..."), as its name says;
// any other exception fails the test.
#include "tests/fuzz/manifest_input.h"
#include "tests/native/builder_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> corpus_names()
{
    std::vector<std::string> names;
    if (DIR* folder = opendir(QV_MANIFEST_CORPUS)) {
        while (const dirent* entry = readdir(folder))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(folder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ManifestCorpus, EveryFileIsTakenOrRefusedAsItsNameSays)
{
    const std::vector<std::string> names = corpus_names();
    ASSERT_GE(names.size(), 10u) << QV_MANIFEST_CORPUS;
    ScratchFolder scratch;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Bytes bytes = read_bytes(std::string(QV_MANIFEST_CORPUS) + "/" + name);
        std::string outcome;
        EXPECT_NO_THROW(outcome = manifest_input::run_manifest(bytes.data(), bytes.size(), scratch.path()));
        EXPECT_EQ(name.compare(0, outcome.size() + 1, outcome + "-"), 0) << "the reader says " << outcome;
    }
}

} // namespace
