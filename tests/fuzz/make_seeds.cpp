// Writes the seed inputs of the archive fuzz targets, made by our own writer
// (tools/archive_writer), into tests/corpus/<target>/: small valid inputs and a
// few damaged ones, each named by the outcome the reader gives it
// ("ok-...", "corrupt-100-...", "piece-missing-..."), which the replay checks.
//   make_seeds TESTS_CORPUS_FOLDER
//   make_seeds --outcome TARGET FILE...   (prints each file's outcome name, for
//                                          naming what fuzzing found: header,
//                                          data_area or pieces)
// Built in the fuzzing build: cmake --build build/fuzz --target make_seeds. The
// seeds are in the tree already; run it again only to make them anew.
#include "archive/archive_header.h"
#include "tests/common/pe_image.h"
#include "tests/fuzz/archive_inputs.h"
#include "tests/fuzz/format_example.h"
#include "tools/archive_writer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using archive_inputs::Outcome;

// Set by main from its argument before any seed is made, and read by write_seed; the --outcome
// mode leaves it empty because it writes nothing.
std::string folder;
// One set of buffers serves every run, so each input is read with whatever the input before it
// left there, as header_fuzz does between its inputs.
StreamBuffers buffers;

// Stores value low byte first over four bytes that must already exist: nothing grows and no bound
// is checked, so at + 4 may not exceed bytes.size().
void put_u32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The file name is put together from the outcome the reader gave, so a changed reader yields a new
// name beside the old file instead of replacing it. The target's folder must exist already, since
// fopen does not create it. A broken outcome ends the program before anything is written.
void write_seed(const std::string& target, const Outcome& outcome, const std::string& what, const Bytes& bytes)
{
    if (!outcome.broken.empty()) {
        std::fprintf(stderr, "make_seeds: %s/%s: %s\n", target.c_str(), what.c_str(), outcome.broken.c_str());
        std::exit(1);
    }
    std::string path = folder + "/" + target + "/" + archive_inputs::outcome_name(outcome.fault) + "-" + what;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // fclose is part of the test because buffered bytes may reach the disk only then, and a full
    // disk would otherwise go unnoticed. An empty seed passes: fwrite returns 0, which equals its
    // size.
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The bytes go through the same run_installer that header_fuzz calls, and its result becomes the
// first part of the name; what only tells the seeds apart.
void header_seed(const std::string& what, const Bytes& bytes)
{
    write_seed("header", archive_inputs::run_installer(bytes.data(), bytes.size(), &buffers), what, bytes);
}

void data_area_seed(const std::string& what, const Bytes& bytes)
{
    write_seed("data_area", archive_inputs::run_data_area(bytes.data(), bytes.size(), &buffers), what, bytes);
}

void pieces_seed(const std::string& what, const Bytes& bytes)
{
    write_seed("pieces", archive_inputs::run_pieces(bytes.data(), bytes.size(), &buffers), what, bytes);
}

Bytes text_bytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Every type, a folder, a label of each kind, an empty content.
std::vector<EntryRecord> varied_entries()
{
    // Starts from the two entries of the example and adds four, so callers get six.
    std::vector<EntryRecord> entries = format_example::entries();
    EntryRecord shared;
    shared.name = "lib\\shared.dll";
    shared.type = ENTRY_SHARED;
    shared.content = text_bytes("MZ shared shared shared shared");
    EntryRecord font;
    font.name = "Face.ttf";
    font.type = ENTRY_FONT;
    font.content = Bytes(40, 7);
    font.label = "Face \"Bold\"";
    EntryRecord startup;
    startup.name = "start.exe";
    startup.type = ENTRY_STARTUP;
    startup.attributes = ATTR_START_MENU_SHORTCUT;
    startup.label = "Start";
    // Only the name is set; content, label, type and attributes keep the defaults of EntryRecord.
    EntryRecord empty;
    empty.name = "empty.txt";
    entries.insert(entries.end(), {shared, font, startup, empty});
    return entries;
}

// Builds one program file from the example's header. compress_header also decides whether the
// start menu folder and welcome text are filled in, so the uncompressed form stays short. Only the
// first file of the writer's result is used.
Bytes installer(const Bytes& stub, uint32_t flags, const std::vector<EntryRecord>& entries, bool compress_header)
{
    HeaderRecord header = format_example::header();
    header.flags = flags;
    header.publisher = "Maker";
    header.product_start_menu = compress_header ? "Hi\\Tools" : "";
    header.welcome_text = compress_header ? "Welcome to <product> on <os>.\r\n" : "";
    WriteOptions options;
    options.compress_header = compress_header;
    options.level = 2;
    return write_archive(stub, header, entries, options).files[0];
}

void header_seeds()
{
    const uint32_t both = FLAG_COMPRESSED | FLAG_CHECKSUMS;
    // The base of most damaged seeds below. Its header is left uncompressed so that the fixed
    // offsets they patch keep their meaning; a change to the example's records or to the format
    // moves those offsets.
    const Bytes example = installer(format_example::stub(), both, format_example::entries(), false);
    header_seed("format-example", example);
    header_seed("compressed-header", installer(format_example::stub(), both | FLAG_UNINSTALLABLE, varied_entries(), true));
    header_seed("stored-no-checksums", installer(format_example::stub(), 0, format_example::entries(), false));
    header_seed("stored-checksums", installer(format_example::stub(), FLAG_CHECKSUMS, varied_entries(), false));
    header_seed("no-files", installer(format_example::stub(), both, {}, false));

    // A stub with a PE header, as built and as signed.
    Bytes stub = pe_image::program(pe_image::PE32, 512);
    // Gives this stub the same four zero bytes at its end that format_example::stub() has.
    std::fill(stub.end() - 4, stub.end(), 0);
    Bytes pe = installer(stub, both | FLAG_UNINSTALLABLE, format_example::entries(), true);
    header_seed("pe-stub", pe);
    Bytes signed_file = pe;
    pe_image::sign(signed_file, pe_image::PE32, 16);
    header_seed("signed", signed_file);

    header_seed("bare-program", format_example::stub());
    Bytes damaged = example;
    // As a signed 32-bit number 0xFFFFFFF0 is -16.
    put_u32(damaged, damaged.size() - 4, 0xFFFFFFF0u);
    header_seed("trailer-negative", damaged);
    damaged = example;
    // Position 3 lies inside the stub, whose eight bytes come before the archive.
    put_u32(damaged, damaged.size() - 4, 3);
    header_seed("trailer-off-magic", damaged);
    damaged = example;
    // The stub takes bytes 0 to 7, so 12 is the second word after it; it gets the largest positive
    // 32-bit value.
    put_u32(damaged, 12, 0x7FFFFFFF);
    header_seed("header-size-huge", damaged);
    damaged = example;
    // The header follows 8 bytes of stub and 12 of preamble, so it starts at 20, and 0x20 (32) is
    // its byte 12. The XOR flips a single bit.
    damaged[0x20] ^= 0x40;
    header_seed("header-bit", damaged);
    damaged = example;
    damaged[0x60] ^= 0x01;
    header_seed("content-bit", damaged);
    damaged = example;
    // Takes eight bytes out of the middle: what follows moves forward, while the sizes and the
    // trailer still describe the longer file.
    damaged.erase(damaged.begin() + 0x90, damaged.begin() + 0x98);
    header_seed("data-cut", damaged);
    // A file count of -1 (the decoded header's word at 32, scrambled with the
    // key word at 16) in an archive without checksums: no entry is read.
    damaged = installer(format_example::stub(), FLAG_COMPRESSED, format_example::entries(), false);
    // The key is put together low byte first. The casts come before the shifts because a uint8_t
    // would be promoted to int, and a high byte shifted by 24 could reach its sign bit.
    const uint32_t key = uint32_t(damaged[16]) | uint32_t(damaged[17]) << 8 | uint32_t(damaged[18]) << 16 |
                         uint32_t(damaged[19]) << 24;
    // 8 (stub) + 12 (preamble) + 32 = 52. Storing -1 XOR key makes the reader's own XOR with the
    // key give -1 again.
    put_u32(damaged, 8 + 12 + 32, 0xFFFFFFFFu ^ key);
    header_seed("file-count-negative", damaged);
}

// The data area input form: the control bytes, then the area descrambled.
Bytes data_area_input(const std::vector<EntryRecord>& entries, uint32_t flags, int level, uint8_t first,
                      uint8_t piece, uint8_t chunk)
{
    // The XOR with the low byte of the area's size undoes the scrambling, since XOR is its own
    // inverse: an area of 300 bytes uses 300 & 0xFF = 44. Without FLAG_COMPRESSED the area is
    // taken as encoded.
    Bytes area = encode_data_area(entries, flags, level);
    if (flags & FLAG_COMPRESSED)
        for (uint8_t& b : area)
            b ^= static_cast<uint8_t>(area.size() & 0xFF);
    // Bit 0 is compression, bit 1 checksums, and the entry count starts at bit 2: six entries with
    // both flags give 24 + 2 + 1 = 27. The cast keeps 8 bits, so at most 63 entries fit.
    uint8_t control = static_cast<uint8_t>((flags & FLAG_COMPRESSED ? 1 : 0) | (flags & FLAG_CHECKSUMS ? 2 : 0) |
                                           entries.size() << 2);
    // These four bytes are why the patches in data_area_seeds write their offsets as 4 + a
    // position in the area.
    Bytes input = {control, first, piece, chunk};
    input.insert(input.end(), area.begin(), area.end());
    return input;
}

void data_area_seeds()
{
    const uint32_t both = FLAG_COMPRESSED | FLAG_CHECKSUMS;
    data_area_seed("format-example", data_area_input(format_example::entries(), both, 2, 0, 0, 255));
    data_area_seed("varied-in-pieces", data_area_input(varied_entries(), both, 3, 20, 30, 6));
    data_area_seed("stored", data_area_input(varied_entries(), FLAG_CHECKSUMS, 1, 0, 0, 2));
    data_area_seed("stored-no-checksums-bytewise", data_area_input(format_example::entries(), 0, 1, 2, 0, 0));
    data_area_seed("literal-level", data_area_input(varied_entries(), both, 1, 0, 0, 15));

    Bytes damaged = data_area_input(format_example::entries(), both, 2, 0, 0, 255);
    damaged[4 + 20] ^= 0x01;
    data_area_seed("content-bit", damaged);
    damaged = data_area_input(format_example::entries(), FLAG_CHECKSUMS, 1, 0, 0, 255);
    // "a.txt" and its terminating zero fill area bytes 0 to 5, so the type starts at byte 6.
    // Compression is left out here, as otherwise these positions would not hold the plain fields.
    damaged[4 + 6] = 9;
    data_area_seed("type-9", damaged);
    damaged = data_area_input(format_example::entries(), FLAG_CHECKSUMS, 1, 0, 0, 255);
    // Overwrites the first three letters of "a.txt", giving "..\xt"; the length is unchanged, so
    // the later fields stay in place.
    damaged[4 + 0] = '.';
    damaged[4 + 1] = '.';
    damaged[4 + 2] = '\\';
    data_area_seed("dot-dot", damaged);
    damaged = data_area_input(format_example::entries(), both, 2, 0, 0, 255);
    damaged.resize(damaged.size() - 2);
    data_area_seed("cut", damaged);
    damaged = data_area_input(format_example::entries(), both, 2, 0, 0, 255);
    // Inverts the first byte of the compressed area, so the block no longer starts with its magic.
    damaged[4] ^= 0xFF;
    data_area_seed("no-magic", damaged);
    damaged = data_area_input(format_example::entries(), FLAG_CHECKSUMS, 1, 0, 0, 255);
    // Area byte 17 is the highest byte of the little-endian size at 14, after 6 bytes of name and
    // 8 of other fields; 0x80 sets its sign bit.
    damaged[4 + 6 + 8 + 3] = 0x80;
    data_area_seed("size-negative", damaged);
}

// The pieces input form.
Bytes pieces_input(int32_t data_size, uint8_t first, uint8_t control, const std::vector<uint16_t>& sizes,
                   uint8_t file_count, const Bytes& payload)
{
    // The layout is data size (4 bytes), first, control, two bytes per size, file count, payload.
    // No count of the sizes is added here: each caller puts it in the low bits of control, and the
    // two must agree.
    Bytes input(6);
    put_u32(input, 0, static_cast<uint32_t>(data_size));
    input[4] = first;
    input[5] = control;
    for (uint16_t size : sizes) {
        input.push_back(static_cast<uint8_t>(size));
        input.push_back(static_cast<uint8_t>(size >> 8));
    }
    input.push_back(file_count);
    input.insert(input.end(), payload.begin(), payload.end());
    return input;
}

void pieces_seeds()
{
    // The example's stored entries, uncompressed: first 40 bytes, then 2 x 50, then 24.
    Bytes area = encode_data_area(format_example::entries(), FLAG_CHECKSUMS, 1);
    const int32_t n = static_cast<int32_t>(area.size());
    const uint8_t checksums = 16;
    // The parts add up to the whole area: 40 + 50 + (n - 90) = n.
    pieces_seed("three-disks", pieces_input(n, 40, 2 | checksums, {50, static_cast<uint16_t>(n - 90)}, 2, area));
    // The first part is a single byte, so this holds the whole area only while n is at most 255.
    pieces_seed("all-in-program", pieces_input(n, static_cast<uint8_t>(n), 0 | checksums, {}, 2, area));
    pieces_seed("empty-program", pieces_input(n, 0, 1 | checksums, {static_cast<uint16_t>(n)}, 2, area));
    pieces_seed("disk3-missing", pieces_input(n, 40, 2 | checksums, {50, 0xFFFF}, 2, area));
    pieces_seed("disk2-empty", pieces_input(n, 40, 1 | checksums, {0}, 2, area));
    pieces_seed("disk3-short", pieces_input(n, 40, 3 | checksums, {50, 30, 10}, 2, area));
    pieces_seed("disk2-unreadable", pieces_input(n, 40, 1 | checksums, {0xFFFE}, 2, area));
    pieces_seed("disk2-too-large", pieces_input(n, 40, 1 | checksums, {0xFFFD}, 2, area));
    pieces_seed("disk2-largest", pieces_input(n, 40, 1 | checksums, {0xFFFC}, 2, area));
    // Control is 2 + 16 + 32 = 50: two sizes, checksums, and a further field that starts at bit 5.
    pieces_seed("disk2-changed", pieces_input(n, 40, 2 | checksums | (1 << 5), {50, 50}, 2, area));
    // -5 is written as the bytes FB FF FF FF.
    pieces_seed("data-size-negative", pieces_input(-5, 40, 1 | checksums, {50}, 0, area));
}

} // namespace

// The outcome name of each file as an input of target.
int print_outcomes(const std::string& target, int count, char** paths)
{
    using Run = Outcome (*)(const uint8_t*, size_t, StreamBuffers*);
    // The three runs share one signature, so a single pointer can stand for any of them; an
    // unknown target leaves it null and is refused before a file is opened.
    Run run = target == "header" ? archive_inputs::run_installer
              : target == "data_area" ? archive_inputs::run_data_area
              : target == "pieces" ? archive_inputs::run_pieces
                                   : nullptr;
    if (!run) {
        std::fprintf(stderr, "make_seeds: no target %s\n", target.c_str());
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        std::FILE* file = std::fopen(paths[i], "rb");
        if (!file) {
            std::fprintf(stderr, "make_seeds: cannot read %s\n", paths[i]);
            return 1;
        }
        // The loop below keeps c as an int, so that a byte 0xFF is not taken for EOF.
        Bytes bytes;
        for (int c; (c = std::fgetc(file)) != EOF;)
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(file);
        Outcome outcome = run(bytes.data(), bytes.size(), &buffers);
        // A broken outcome is printed and the list goes on, unlike in write_seed, which exits.
        std::printf("%s %s\n", outcome.broken.empty() ? archive_inputs::outcome_name(outcome.fault).c_str() : "BROKEN",
                    paths[i]);
    }
    return 0;
}

int main(int argc, char** argv)
{
    // The paths start at argv[3]: with "--outcome pieces a b" argc is 5 and two files are read.
    // With no files, only the target's name is checked.
    if (argc >= 3 && std::string(argv[1]) == "--outcome")
        return print_outcomes(argv[2], argc - 3, argv + 3);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds TESTS_CORPUS_FOLDER\n");
        return 2;
    }
    folder = argv[1];
    header_seeds();
    data_area_seeds();
    pieces_seeds();
    return 0;
}
