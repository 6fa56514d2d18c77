// The byte sweep, as SQLite damages a good file: every byte of a good archive
// is set to 0x00, to 0xFF and to its complement in turn, and each damaged copy
// is read as the setup program reads it (tests/fuzz/archive_inputs.h: the
// layout, the stub's checksum, the pieces, the check of the data area, then
// every entry again with its content). Each must end in a clean fault (a
// ReadFault, most of them corrupt codes) or in a successful read whose files
// have exactly the original contents; never in a crash, a hang or a read past a
// buffer (this program runs under the address and undefined-behaviour
// sanitizers, and every file is held in a block of its exact size).
//
// The format covers a file's name, date, attributes and label by nothing but
// the compression (archive/FORMAT.md, section 7): a successful read may give
// another name that passes the name rules, or another date. Such reads are
// counted and shown, and their contents must still be the originals.
//
// The archives: the worked example of archive/FORMAT.md, and installers of
// several entries of every type split over the program file and Disk2.QVN,
// compressed and stored, with a small stand-in stub that has a PE header.
#include "archive/archive_header.h"
#include "tests/common/pe_image.h"
#include "tests/fuzz/archive_inputs.h"
#include "tests/fuzz/format_example.h"
#include "tools/archive_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {

using archive_inputs::Outcome;

Bytes text_bytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Bytes that do not repeat in a short while.
Bytes noise(size_t n, uint32_t seed)
{
    Bytes out(n);
    for (uint8_t& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return out;
}

struct Original {
    std::string what;
    std::vector<Bytes> files; // the program file, then Disk2.QVN, ...
    std::vector<EntryRecord> entries;
};

// The archive of archive/FORMAT.md, section 10.
Original format_example_archive()
{
    Original original{"the example of FORMAT.md",
                      write_archive(format_example::stub(), format_example::header(), format_example::entries(),
                                    format_example::options())
                          .files,
                      format_example::entries()};
    EXPECT_EQ(original.files.size(), 1u);
    EXPECT_EQ(original.files[0].size(), 168u);
    return original;
}

// Five entries of every type over setup.exe and Disk2.QVN.
Original split_installer(bool compressed)
{
    HeaderRecord header;
    header.flags = FLAG_CHECKSUMS | FLAG_UNINSTALLABLE | (compressed ? FLAG_COMPRESSED : 0);
    header.archive_date = FileDate{2024, 6, 1, 12, 0, 0};
    header.publisher = "Sweep Maker";
    header.product_name = "Sweep";
    header.product_start_menu = "Sweep";
    header.version = "1.0";
    header.product_registry_key = "Sweep Maker\\Sweep";
    header.welcome_text = "This installs <product> on <os>.\r\n";
    header.post_install_batch = "@echo done\r\n";

    std::vector<EntryRecord> entries(5);
    entries[0].name = "readme.txt";
    for (int i = 0; i < 12; ++i)
        entries[0].content.insert(entries[0].content.end(), {'l', 'i', 'n', 'e', ' ', uint8_t('a' + i), '\r', '\n'});
    entries[0].date = FileDate{2024, 6, 1, 12, 0, 0};
    entries[1].name = "bin\\tool.exe";
    entries[1].attributes = ATTR_DESKTOP_SHORTCUT | ATTR_START_MENU_SHORTCUT;
    entries[1].content = noise(300, 3);
    entries[1].label = "Tool";
    entries[2].name = "shared.dll";
    entries[2].type = ENTRY_SHARED;
    entries[2].content = noise(120, 5);
    entries[3].name = "Face.ttf";
    entries[3].type = ENTRY_FONT;
    entries[3].content = noise(90, 7);
    entries[3].label = "Face";
    entries[4].name = "start.cmd";
    entries[4].type = ENTRY_STARTUP;
    entries[4].content = text_bytes("@echo start\r\n");

    Bytes stub = pe_image::program(pe_image::PE32, 512);
    std::fill(stub.end() - 4, stub.end(), 0);
    WriteOptions options;
    options.level = 2;
    // A medium that holds about half the data area beside the rest of the program file.
    const int64_t whole = static_cast<int64_t>(write_archive(stub, header, entries, options).files[0].size());
    const int64_t data = static_cast<int64_t>(encode_data_area(entries, header.flags, options.level).size());
    options.medium_size = whole - data / 2;
    Original original{compressed ? "a compressed installer in two pieces" : "a stored installer in two pieces",
                      write_archive(stub, header, entries, options).files, entries};
    EXPECT_EQ(original.files.size(), 2u);
    return original;
}

struct Tally {
    int reads = 0;
    int identical = 0;              // read, every field as written
    int unprotected_changed = 0;    // read, a name, date, attributes or label changed; contents the same
    std::map<std::string, int> faults;
};

bool same_fields(const FileEntry& read, const EntryRecord& written)
{
    return std::string(read.name.c_str()) == written.name && read.type == written.type &&
           read.attributes == written.attributes && std::string(read.label.c_str()) == written.label &&
           read.date.year == written.date.year && read.date.month == written.date.month &&
           read.date.day == written.date.day && read.date.hour == written.date.hour &&
           read.date.minute == written.date.minute && read.date.second == written.date.second;
}

// Reads one damaged copy and holds its outcome against the original.
void check_one(const Original& original, const std::vector<Bytes>& files, StreamBuffers& buffers, Tally& tally,
               const std::string& where)
{
    archive_inputs::InputFiles input;
    for (const Bytes& file : files)
        input.add(file);
    Outcome outcome = archive_inputs::read_installer(input, &buffers, 97);
    ++tally.reads;
    ASSERT_EQ(outcome.broken, "") << where;
    if (outcome.fault) {
        ++tally.faults[archive_inputs::outcome_name(outcome.fault)];
        return;
    }
    ASSERT_EQ(outcome.entries.size(), original.entries.size()) << where;
    bool all_same = true;
    for (size_t i = 0; i < outcome.entries.size(); ++i) {
        ASSERT_EQ(outcome.entries[i].content, original.entries[i].content) << where << ", entry " << i + 1;
        all_same = all_same && same_fields(outcome.entries[i].entry, original.entries[i]);
    }
    ++(all_same ? tally.identical : tally.unprotected_changed);
}

std::string describe(const Tally& tally)
{
    std::string text = std::to_string(tally.reads) + " damaged copies: " + std::to_string(tally.identical) +
                       " read as written, " + std::to_string(tally.unprotected_changed) +
                       " read with a name, date, attributes or label changed (contents as written)";
    for (const auto& fault : tally.faults)
        text += ", " + std::to_string(fault.second) + " " + fault.first;
    return text;
}

void sweep(const Original& original)
{
    const auto start = std::chrono::steady_clock::now();
    StreamBuffers buffers; // one reader state for every copy
    Tally tally;
    check_one(original, original.files, buffers, tally, "the undamaged archive");
    ASSERT_EQ(tally.identical, 1) << "the undamaged archive does not read back";
    tally = Tally();
    std::vector<Bytes> files = original.files;
    for (size_t f = 0; f < files.size(); ++f) {
        for (size_t at = 0; at < files[f].size(); ++at) {
            const uint8_t was = files[f][at];
            for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(~was)}) {
                if (value == was)
                    continue;
                files[f][at] = value;
                check_one(original, files, buffers, tally,
                          "file " + std::to_string(f + 1) + ", byte " + std::to_string(at) + " set to " +
                              std::to_string(value));
                if (testing::Test::HasFatalFailure())
                    return;
            }
            files[f][at] = was;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %s (%.2f s)\n", original.what.c_str(), describe(tally).c_str(), seconds);
    // Most damage is found: only the fields that the format leaves unprotected may pass.
    EXPECT_GT(tally.faults.size(), 3u);
    EXPECT_GT(tally.reads, 400);
}

TEST(ByteSweep, TheExampleOfTheFormatDocument)
{
    sweep(format_example_archive());
}

TEST(ByteSweep, ACompressedInstallerInTwoPieces)
{
    sweep(split_installer(true));
}

TEST(ByteSweep, AStoredInstallerInTwoPieces)
{
    sweep(split_installer(false));
}

} // namespace
