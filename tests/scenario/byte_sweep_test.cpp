// A sample of the byte sweep (tests/native/archive_byte_sweep_test.cpp) through
// the real setup program under Wine: installers of four files over setup.exe
// and Disk2.QVN, one byte at a time set to 0x00, 0xFF or its complement at 20
// places spread over the trailer, the preamble, the header, the entries' heads,
// their contents, checksums and dates, and a compressed data area. The native
// reader (tests/fuzz/archive_inputs.h) says what each damaged installer must
// give; the setup program must then either install exactly the original
// contents or stop before its first question with that fault's fatal frame,
// leaving nothing behind.
#include "installed_files.h"
#include "tests/common/console_text.h"
#include "tests/fuzz/archive_inputs.h"
#include "wine_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace scenario;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

size_t u32_of(const Bytes& bytes, size_t at)
{
    return size_t(bytes[at]) | size_t(bytes[at + 1]) << 8 | size_t(bytes[at + 2]) << 16 | size_t(bytes[at + 3]) << 24;
}

std::string frame(const std::string& message)
{
    return as_console_text("\r\n\r\nFATAL ERROR: " + message + "\r\n\r\nPress any key to exit.\r\n");
}

// The setup program's fatal message for a fault of the reader (installer/archive_faults.cpp).
std::string message_of(const ReadFault& fault)
{
    switch (fault.kind) {
    case FaultKind::corrupt:
        return "This self-extracting archive is corrupt, possibly due to a transmission error or virus.  "
               "The installation cannot proceed.\r\n\r\nAsk your vendor to send you a replacement.\r\n\r\n"
               "Error code: " +
               std::to_string(fault.a);
    case FaultKind::bad_distance:
        return "Decompress error 1: " + std::to_string(fault.a) + " " + std::to_string(fault.b) + " " +
               std::to_string(fault.c);
    case FaultKind::past_the_end:
        return "Decompress error 2 b=" + std::to_string(fault.a) + " max=" + std::to_string(fault.b);
    default:
        return "(a fault this sample does not expect: " + archive_inputs::outcome_name(fault) + ")";
    }
}

struct Source {
    const char* name; // as stored: backslashes between folders
    std::string content;
};

std::vector<Source> sources()
{
    std::vector<Source> files = {{"a.txt", ""}, {"docs\\b.txt", ""}, {"c.bin", ""}, {"d.txt", ""}};
    const size_t sizes[] = {3000, 2500, 2000, 1500};
    for (size_t f = 0; f < files.size(); ++f)
        for (size_t i = 0; i < sizes[f]; ++i)
            files[f].content += static_cast<char>('a' + (i * (7 + f) + i / 13) % 26);
    return files;
}

// A product of the four files in a folder of its own, built in two pieces.
class SplitProduct {
public:
    explicit SplitProduct(bool compressed) : compressed_(compressed)
    {
        name_ = "Scn sweep " + folder_.path().substr(folder_.path().size() - 6);
        for (const Source& source : sources()) {
            std::string path = source.name;
            std::replace(path.begin(), path.end(), '\\', '/');
            folder_.write(path, source.content);
        }
        // Built whole first, then with a medium that holds half the data area
        // beside the stub, the preamble, the header and the trailer.
        const Bytes whole = read_bytes(folder_.build(manifest(0)));
        const size_t header_end = archive_offset(whole) + 12 + u32_of(whole, archive_offset(whole) + 4);
        const size_t data = whole.size() - 4 - header_end;
        folder_.build(manifest(whole.size() - data / 2));
        files_ = {read_bytes(setup()), read_bytes(disk2())};
    }
    ~SplitProduct() { remove_tree(linux_path(install_dir())); }
    SplitProduct(const SplitProduct&) = delete;
    SplitProduct& operator=(const SplitProduct&) = delete;

    std::string setup() const { return folder_.path() + "/setup.exe"; }
    std::string disk2() const { return folder_.path() + "/Disk2.QVN"; }
    std::string install_dir() const { return scenario::program_files() + "\\" + name_; }
    // The files as built: setup.exe, Disk2.QVN.
    const std::vector<Bytes>& files() const { return files_; }

    static size_t archive_offset(const Bytes& file) { return u32_of(file, file.size() - 4); }
    size_t header_start() const { return archive_offset(files_[0]) + 12; }
    size_t header_size() const { return u32_of(files_[0], archive_offset(files_[0]) + 4); }
    size_t data_start() const { return header_start() + header_size(); }

    // Where byte at of the stored data area stands: {file, offset}.
    std::pair<size_t, size_t> data_byte(size_t at) const
    {
        const size_t first = files_[0].size() - 4 - data_start();
        return at < first ? std::make_pair(size_t(0), data_start() + at) : std::make_pair(size_t(1), at - first);
    }
    // The stored data area's offset of entry i's first byte (stored areas only).
    static size_t entry_start(size_t i)
    {
        size_t at = 0;
        const std::vector<Source> all = sources();
        for (size_t e = 0; e < i; ++e)
            at += std::string(all[e].name).size() + 1 + 12 + all[e].content.size() + 4 + 24 + 1;
        return at;
    }
    static size_t content_start(size_t i) { return entry_start(i) + std::string(sources()[i].name).size() + 1 + 12; }

private:
    std::string manifest(size_t medium) const
    {
        std::string text = "[product]\nname = \"" + name_ +
                           "\"\npublisher = \"Scn Sweep Maker\"\ndate = \"2024-06-01 12:00:00\"\n"
                           "[flags]\nautomatic = true\nchecksums = true\n"
                           "[data]\nheader_compressed = false\ncompressed = " +
                           (compressed_ ? "true" : "false") + "\n";
        if (medium)
            text += "medium_size = " + std::to_string(medium) + "\n";
        for (const Source& source : sources()) {
            std::string path = source.name;
            std::replace(path.begin(), path.end(), '\\', '/');
            std::string destination; // a TOML string: each backslash escaped
            for (const char* c = source.name; *c; ++c)
                destination += *c == '\\' ? std::string("\\\\") : std::string(1, *c);
            text += "[[file]]\nsource = \"" + path + "\"\ndestination = \"" + destination +
                    "\"\ndate = \"2024-06-01 12:00:00\"\n";
        }
        return text;
    }

    ProductFolder folder_;
    bool compressed_;
    std::string name_;
    std::vector<Bytes> files_;
};

struct Place {
    const char* what;
    size_t file;   // 0 setup.exe, 1 Disk2.QVN
    size_t offset;
    int value;     // 0x00, 0xFF, or -1 for the complement
};

// Damages one byte, runs the installer and holds the run against the native reading.
void run_damaged(SplitProduct& product, const Place& place)
{
    SCOPED_TRACE(std::string(place.what) + " (file " + std::to_string(place.file + 1) + ", byte " +
                 std::to_string(place.offset) + ")");
    std::vector<Bytes> files = product.files();
    ASSERT_LT(place.offset, files[place.file].size());
    uint8_t& byte = files[place.file][place.offset];
    byte = static_cast<uint8_t>(place.value < 0 ? ~byte : place.value);
    write_bytes(product.setup(), files[0]);
    write_bytes(product.disk2(), files[1]);

    archive_inputs::InputFiles input;
    for (const Bytes& file : files)
        input.add(file);
    StreamBuffers buffers;
    const archive_inputs::Outcome expected = archive_inputs::read_installer(input, &buffers);
    ASSERT_EQ(expected.broken, "");
    std::printf("%s: %s\n", place.what, archive_inputs::outcome_name(expected.fault).c_str());
    const std::string install_dir = linux_path(product.install_dir());

    if (expected.fault.ok()) {
        int exit_code = 0;
        const std::string output = run_to_end(product.setup(), {"/a"}, &exit_code);
        EXPECT_EQ(exit_code, 1);
        const std::string success = as_console_text("\nInstallation has been completed successfully.\n");
        EXPECT_EQ(output.substr(output.size() - std::min(output.size(), success.size())), success) << output;
        // The files hold the original contents, under the names as read: a name
        // is covered by no checksum, and one with a byte that is no UTF-8 comes
        // out under another name on Linux, so the contents are compared as a set.
        ASSERT_EQ(expected.entries.size(), sources().size());
        std::vector<std::string> originals, installed, names;
        for (const Source& source : sources())
            originals.push_back(source.content);
        for (const std::string& file : list_tree(install_dir)) {
            if (file == "Uninstall.DAT" || file == "Install.LOG") // the setup program's own
                continue;
            installed.push_back(read_file(install_dir + "/" + file));
            names.push_back(file);
        }
        std::sort(originals.begin(), originals.end());
        std::sort(installed.begin(), installed.end());
        EXPECT_TRUE(installed == originals) << "the installed contents differ from the originals: " << testing::PrintToString(names);
        remove_tree(install_dir);
    } else {
        ASSERT_NE(expected.fault.kind, FaultKind::piece_missing) << "a sample that would ask for a disk";
        const std::string output = run_until_key_wait(product.setup(), {"/a"});
        const std::string end = frame(message_of(expected.fault));
        EXPECT_EQ(output.substr(output.size() - std::min(output.size(), end.size())), end) << output;
    }
    // Nothing of the product is left: the prefix is as it was.
    EXPECT_FALSE(path_exists(install_dir));
}

TEST(ByteSweepSample, DamagedInstallersInstallTheOriginalsOrStopWithTheirFault)
{
    SplitProduct stored(false);
    ASSERT_FALSE(HasFatalFailure());
    const Bytes& setup = stored.files()[0];
    const size_t last = setup.size() - 4, header = stored.header_start(), h = stored.header_size();
    const size_t archive = SplitProduct::archive_offset(setup);
    auto data = [&](size_t at) { return stored.data_byte(at); };
    const std::pair<size_t, size_t> in_disk2 = data(SplitProduct::entry_start(3));
    ASSERT_EQ(in_disk2.first, 1u) << "the fourth entry should start in Disk2.QVN";
    const Place places[] = {
        {"trailer, low byte", 0, last, 0x00},
        {"trailer, high byte", 0, last + 3, 0xFF},
        {"magic", 0, archive, -1},
        {"header size", 0, archive + 4, 0xFF},
        {"key word", 0, archive + 8, 0x00},
        {"header flags", 0, header, -1},
        {"header middle", 0, header + h / 2, 0xFF},
        {"header last byte", 0, header + h - 1, 0x00},
        {"entry 1 name", data(0).first, data(0).second, 0x00},
        {"entry 1 type", data(SplitProduct::content_start(0) - 12).first,
         data(SplitProduct::content_start(0) - 12).second, 0xFF},
        {"entry 2 attributes, third byte", data(SplitProduct::content_start(1) - 6).first,
         data(SplitProduct::content_start(1) - 6).second, 0xFF},
        {"entry 2 size, high byte", data(SplitProduct::content_start(1) - 1).first,
         data(SplitProduct::content_start(1) - 1).second, 0xFF},
        {"entry 4 name, in Disk2.QVN", in_disk2.first, in_disk2.second, -1},
        {"entry 3 size, second byte", data(SplitProduct::content_start(2) - 3).first,
         data(SplitProduct::content_start(2) - 3).second, 0xFF},
        {"entry 1 content", data(SplitProduct::content_start(0) + 1000).first,
         data(SplitProduct::content_start(0) + 1000).second, -1},
        {"entry 2 checksum", data(SplitProduct::content_start(1) + 2500).first,
         data(SplitProduct::content_start(1) + 2500).second, 0x00},
        {"entry 1 date, year", data(SplitProduct::content_start(0) + 3004).first,
         data(SplitProduct::content_start(0) + 3004).second, 0xFF},
        {"last byte of Disk2.QVN", 1, stored.files()[1].size() - 1, -1},
    };
    for (const Place& place : places)
        run_damaged(stored, place);

    SplitProduct compressed(true);
    ASSERT_FALSE(HasFatalFailure());
    const Place compressed_places[] = {
        {"compressed data area, first byte", 0, compressed.data_start(), -1},
        {"compressed data area, middle of Disk2.QVN", 1, compressed.files()[1].size() / 2, 0x00},
    };
    for (const Place& place : compressed_places)
        run_damaged(compressed, place);
}

} // namespace
