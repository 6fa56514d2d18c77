// The worked example of archive/FORMAT.md: the archive that the document shows
// byte by byte is built here with the builder's writer and compared with the
// hexadecimal text read out of the document, so the two cannot drift apart.
#include "archive/archive_header.h"
#include "tests/fuzz/format_example.h"
#include "tests/native/builder_support.h"
#include "tools/archive_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>

namespace {

// The records of the example, as the document describes them (shared with
// the fuzz seeds and the byte sweep).
ArchiveImage build_example()
{
    return write_archive(format_example::stub(), format_example::header(), format_example::entries(),
                         format_example::options());
}

// The bytes of every line between "```hex example-archive" and the closing
// fence: "OFFSET: HEX HEX ... | comment", with the comment and offset ignored.
Bytes example_from_document(const std::string& path, std::string& problem)
{
    std::ifstream in(path);
    if (!in) {
        problem = "cannot read " + path;
        return {};
    }
    Bytes bytes;
    std::string line;
    bool inside = false, found = false;
    while (std::getline(in, line)) {
        if (!inside) {
            if (line.rfind("```hex example-archive", 0) == 0)
                inside = found = true;
            continue;
        }
        if (line.rfind("```", 0) == 0)
            break;
        line = line.substr(0, line.find('|'));
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::istringstream words(line.substr(colon + 1));
        std::string word;
        while (words >> word) {
            if (word.size() != 2 || !std::isxdigit(static_cast<unsigned char>(word[0])) ||
                !std::isxdigit(static_cast<unsigned char>(word[1]))) {
                problem = "not a hexadecimal byte: \"" + word + "\" in: " + line;
                return {};
            }
            bytes.push_back(static_cast<uint8_t>(std::stoi(word, nullptr, 16)));
        }
    }
    if (!found)
        problem = "no ```hex example-archive block in " + path;
    return bytes;
}

std::string hex_lines(const Bytes& bytes)
{
    std::ostringstream text;
    for (size_t i = 0; i < bytes.size(); i += 16) {
        text << std::hex << std::uppercase << std::setw(4) << std::setfill('0') << i << ":";
        for (size_t j = i; j < std::min(bytes.size(), i + 16); ++j)
            text << " " << std::setw(2) << int(bytes[j]);
        text << "\n";
    }
    return text.str();
}

TEST(FormatDocument, WorkedExampleIsWhatTheWriterProduces)
{
    std::string problem;
    Bytes documented = example_from_document(QV_FORMAT_DOCUMENT, problem);
    ASSERT_TRUE(problem.empty()) << problem;
    ArchiveImage image = build_example();
    ASSERT_EQ(image.files.size(), 1u);
    EXPECT_EQ(documented, image.files[0]) << "the writer produces:\n" << hex_lines(image.files[0]);
}

// The example also reads back: the document's archive is a good archive.
TEST(FormatDocument, WorkedExampleVerifies)
{
    ScratchFolder scratch;
    write_bytes(scratch / "example.exe", build_example().files[0]);
    CommandResult verify = run_verify(scratch / "example.exe");
    EXPECT_EQ(verify.status, 0) << verify.err;
    CommandResult list = run_list(scratch / "example.exe");
    EXPECT_NE(list.out.find("desktop             b\\c.txt [C]"), std::string::npos) << list.out;
}

} // namespace
