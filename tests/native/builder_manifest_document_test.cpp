// The manifest reference, docs/MANIFEST.md: every ```toml example in it is a
// whole manifest that builds (with the files of tests/native/manifest_examples)
// into an installer that verifies, and every key the builder reads is
// described in the section of its table.
#include "tests/native/builder_support.h"
#include "tools/compressor.h"
#include "tools/manifest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> document_lines()
{
    std::ifstream in(QV_MANIFEST_DOCUMENT);
    EXPECT_TRUE(in.good()) << QV_MANIFEST_DOCUMENT;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct Example {
    int line; // of its opening fence
    std::string text;
};

std::vector<Example> toml_examples(const std::vector<std::string>& lines)
{
    std::vector<Example> examples;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != "```toml")
            continue;
        Example example{static_cast<int>(i + 1), ""};
        for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i)
            example.text += lines[i] + "\n";
        EXPECT_LT(i, lines.size()) << "an example from line " << example.line << " is not closed";
        examples.push_back(example);
    }
    return examples;
}

TEST(ManifestDocument, EveryExampleBuildsAndVerifies)
{
    std::vector<Example> examples = toml_examples(document_lines());
    ASSERT_FALSE(examples.empty()) << "no ```toml example found";
    for (const Example& example : examples) {
        SCOPED_TRACE("the example at docs/MANIFEST.md:" + std::to_string(example.line));
        ScratchFolder scratch;
        ASSERT_EQ(std::system(("cp -R '" + std::string(QV_MANIFEST_EXAMPLE_FILES) + "/.' '" + scratch.path() + "'").c_str()),
                  0);
        write_bytes(scratch / "stub.exe", fake_stub());
        write_text(scratch / "manifest.toml", example.text);
        CommandResult build = run_build(scratch / "manifest.toml", scratch / "setup.exe", scratch / "stub.exe");
        ASSERT_EQ(build.status, 0) << build.err << "\n" << example.text;
        CommandResult verify = run_verify(scratch / "setup.exe");
        EXPECT_EQ(verify.status, 0) << verify.err;
    }
}

// A key in the code and not in the reference would be a key nobody can find.
TEST(ManifestDocument, EveryKeyIsDescribedInItsTablesSection)
{
    std::vector<std::string> lines = document_lines();
    std::vector<std::string> keys = manifest_keys();
    ASSERT_FALSE(keys.empty());
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        std::string table = key.substr(0, key.find('.'));
        std::string name = key.substr(key.find('.') + 1);
        std::string heading = table == "file" ? "## `[[file]]`" : "## `[" + table + "]`";
        bool inside = false, described = false;
        for (const std::string& line : lines) {
            if (line.rfind("## ", 0) == 0)
                inside = line == heading;
            // A row of the section's table that starts with the key.
            if (inside && line.rfind("| `" + name + "`", 0) == 0)
                described = true;
            if (inside && name.size() > 5 && name.compare(name.size() - 5, 5, "_file") == 0 &&
                line.find(", `" + name + "`") != std::string::npos && line.rfind("| `", 0) == 0)
                described = true;
        }
        EXPECT_TRUE(described) << "no row for `" << name << "` under " << heading << " in docs/MANIFEST.md";
    }
}

// The compression levels are the compressor's; the reference follows its table.
TEST(ManifestDocument, TheLevelRowFollowsTheCompressorsTable)
{
    std::string row = "| `level` | integer, 1 to " + std::to_string(COMPRESSION_LEVEL_COUNT) + " | `" +
                      std::to_string(DEFAULT_COMPRESSION_LEVEL) + "` |";
    bool found = false;
    for (const std::string& line : document_lines())
        found = found || line.rfind(row, 0) == 0;
    EXPECT_TRUE(found) << "no row starting " << row;
}

} // namespace
