// A good installer made by the builder, damaged in one place at a time: verify
// must fail and say why (the setup program's corrupt-archive code where it has one).
#include "archive/archive_header.h"
#include "tests/native/builder_support.h"
#include "tools/archive_inspect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string unique_content = "The content of notes.txt, found by the damage tests.";

// Builds an installer with the given data settings; returns its bytes.
Bytes build_installer_file(const ScratchFolder& scratch, const std::string& data, bool checksums = true)
{
    write_text(scratch / "notes.txt", unique_content);
    write_text(scratch / "other.txt", "other");
    write_text(scratch / "manifest.toml", "[product]\nname = \"Damaged\"\ndate = \"2020-01-02 03:04:05\"\n"
                                          "[flags]\nchecksums = " +
                                              std::string(checksums ? "true" : "false") + "\n[data]\n" + data +
                                              "[[file]]\nsource = \"notes.txt\"\n"
                                              "[[file]]\nsource = \"other.txt\"\n");
    write_bytes(scratch / "stub.exe", fake_stub());
    CommandResult build = run_build(scratch / "manifest.toml", scratch / "setup.exe", scratch / "stub.exe");
    EXPECT_EQ(build.status, 0) << build.err;
    return read_bytes(scratch / "setup.exe");
}

void put_i32_at(Bytes& bytes, size_t offset, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

size_t find_text(const Bytes& bytes, const std::string& text)
{
    auto found = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    EXPECT_NE(found, bytes.end());
    return static_cast<size_t>(found - bytes.begin());
}

struct Damage {
    const char* what;
    const char* data_settings;
    std::function<void(Bytes&)> damage;
    const char* expected; // part of verify's message
    bool checksums = true;
};

TEST(BuilderDamage, VerifyNamesWhatIsBroken)
{
    const size_t stub = 8;
    const Damage cases[] = {
        {"a stub byte", "compressed = false\n", [](Bytes& b) { b[1] ^= 0x20; }, "stub: the program in front of the archive does not match its checksum (corrupt archive, error code 40)"},
        {"the magic", "compressed = false\n", [](Bytes& b) { b[stub] ^= 1; }, "error code 20"},
        {"a trailer of -1", "compressed = false\n", [](Bytes& b) { put_i32_at(b, b.size() - 4, -1); }, "error code 10"},
        {"a trailer past the end", "compressed = false\n", [](Bytes& b) { put_i32_at(b, b.size() - 4, 1 << 30); }, "error code 20"},
        {"a header size of 0", "compressed = false\n", [](Bytes& b) { put_i32_at(b, stub + 4, 0); }, "error code 22"},
        {"a header size past the end", "compressed = false\n", [](Bytes& b) { put_i32_at(b, stub + 4, 1 << 20); }, "error code 22"},
        {"a header byte", "compressed = false\nheader_compressed = false\n", [](Bytes& b) { b[stub + 12 + 30] ^= 0x04; }, "header: corrupt archive, error code 25"},
        {"the key word", "compressed = true\nheader_compressed = false\n", [](Bytes& b) { b[stub + 8] ^= 0x01; }, "error code 25"},
        {"a content byte", "compressed = false\n", [](Bytes& b) { b[find_text(b, unique_content) + 5] ^= 0x01; }, "entry 1 \"notes.txt\": the content does not match its checksum (corrupt archive, error code 100)"},
        {"the data area's magic", "compressed = true\n", [](Bytes& b) {
             int32_t header_size = static_cast<int32_t>(b[stub + 4] | b[stub + 5] << 8);
             b[stub + 12 + header_size] ^= 0x55;
         }, "data area: corrupt archive, error code 60"},
        {"a lost data byte", "compressed = false\n", [](Bytes& b) { b.erase(b.end() - 5); }, "data area: Disk2.QVN is missing beside"},
        {"an entry type", "compressed = false\n", [](Bytes& b) { b[find_text(b, std::string("other.txt") + '\0') + 10] = 2; }, "entry 2 \"other.txt\": corrupt archive, error code 110"},
        // The sign bit of data_size, the last byte of the decoded header's bytes 36 to 39.
        {"a negative data size", "compressed = false\nheader_compressed = false\n", [](Bytes& b) { b[stub + 12 + 39] ^= 0x80; }, "header: corrupt archive, error code 22 (the data size is negative)", false},
    };
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.what);
        ScratchFolder scratch;
        Bytes installer = build_installer_file(scratch, damage.data_settings, damage.checksums);
        ASSERT_EQ(run_verify(scratch / "setup.exe").status, 0);
        damage.damage(installer);
        write_bytes(scratch / "setup.exe", installer);
        CommandResult verify = run_verify(scratch / "setup.exe");
        EXPECT_EQ(verify.status, 1);
        EXPECT_NE(verify.err.find(damage.expected), std::string::npos) << verify.err;
        EXPECT_NE(verify.err.find("verification FAILED"), std::string::npos);
        // extract reads the same way and writes nothing.
        CommandResult extract = run_extract(scratch / "setup.exe", scratch / "x");
        EXPECT_EQ(extract.status, 1);
        EXPECT_FALSE(file_exists(scratch / "x"));
    }
}

// The stub's and the entries' checksums are stored in every archive, so verify
// tests them also when the setup program would not (no checksums flag).
TEST(BuilderDamage, ChecksumsAreTestedEvenWhenTheArchiveDoesNotAskForThem)
{
    ScratchFolder scratch;
    Bytes installer = build_installer_file(scratch, "compressed = false\n", false /*checksums*/);
    CommandResult good = run_verify(scratch / "setup.exe");
    ASSERT_EQ(good.status, 0) << good.err;
    EXPECT_NE(good.out.find("header checksum not tested"), std::string::npos) << good.out;
    installer[find_text(installer, unique_content)] ^= 0x01;
    installer[2] ^= 0x01;
    write_bytes(scratch / "setup.exe", installer);
    CommandResult verify = run_verify(scratch / "setup.exe");
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.err.find("error code 40"), std::string::npos) << verify.err;
    EXPECT_NE(verify.err.find("entry 1 \"notes.txt\""), std::string::npos) << verify.err;
}

// list and extract read the entries a second time, from the files: that pass
// tests the checksums and the pieces again, so a file changed after the first
// pass is found, not trusted.
TEST(BuilderDamage, TheSecondPassFindsFilesChangedAfterTheFirst)
{
    ScratchFolder scratch;
    Bytes installer = build_installer_file(scratch, "compressed = false\n");
    Inspection inspection = inspect_archive(scratch / "setup.exe");
    ASSERT_TRUE(inspection.ok());
    installer[find_text(installer, unique_content) + 3] ^= 0x01;
    write_bytes(scratch / "setup.exe", installer);
    std::vector<bool> matches;
    std::string stopped = for_each_entry(inspection, [&matches](int32_t, EntryVisit& visit) {
        matches.push_back(visit.finish());
        EXPECT_FALSE(visit.fault());
    });
    EXPECT_EQ(stopped, "");
    EXPECT_EQ(matches, (std::vector<bool>{false, true}));

    // A disk of another length is not the disk that was inspected.
    ScratchFolder split;
    write_text(split / "notes.txt", std::string(3000, 'n'));
    write_bytes(split / "stub.exe", fake_stub());
    write_text(split / "manifest.toml", "[product]\nname = \"Split\"\n[data]\ncompressed = false\nmedium_size = 1000\n"
                                        "[[file]]\nsource = \"notes.txt\"\n");
    ASSERT_EQ(run_build(split / "manifest.toml", split / "setup.exe", split / "stub.exe").status, 0);
    inspection = inspect_archive(split / "setup.exe");
    ASSERT_TRUE(inspection.ok());
    ASSERT_GE(inspection.pieces.size(), 3u);
    Bytes disk = read_bytes(split / "Disk2.QVN");
    disk.pop_back();
    write_bytes(split / "Disk2.QVN", disk);
    int32_t visited = 0;
    stopped = for_each_entry(inspection, [&visited](int32_t, EntryVisit& visit) {
        ++visited;
        EXPECT_FALSE(visit.finish());
    });
    EXPECT_LE(visited, 1); // the stored bytes are read ahead of the entries
    EXPECT_NE(stopped.find("data area: corrupt archive, error code 50"), std::string::npos) << stopped;
}

} // namespace
