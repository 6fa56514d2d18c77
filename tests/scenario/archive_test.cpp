// An installer made by the builder, run under Wine: it reads its header and its
// data area from setup.exe alone or with continuation disks, signed or not, asks
// for a missing disk, and stops with the exact message when any part of it is
// damaged.
#include "installed_files.h"
#include "tests/common/console_text.h"
#include "tests/common/signing.h"
#include "wine_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

using scenario::WineProcess;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<uint8_t>;

const std::string BANNER = "Quorvane v2.5\r\nSetup program made by the Quorvane project.\n";

std::string frame(const std::string& message)
{
    return as_console_text("\r\n\r\nFATAL ERROR: " + message + "\r\n\r\nPress any key to exit.\r\n");
}

std::string corrupt(int code)
{
    return frame("This self-extracting archive is corrupt, possibly due to a transmission error or virus.  "
                 "The installation cannot proceed.\r\n\r\nAsk your vendor to send you a replacement.\r\n\r\n"
                 "Error code: " +
                 std::to_string(code));
}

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

void write_text(const std::string& path, const std::string& text)
{
    write_bytes(path, Bytes(text.begin(), text.end()));
}

uint32_t u32_at(const Bytes& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

void put_u32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A product made by the builder in a scratch folder of its own.
class Product {
public:
    // data: the [data] table of the manifest; flags: the [flags] table.
    Product(const std::string& data, const std::string& flags, size_t second_size = 3000)
    {
        char pattern[] = "/tmp/qv-scenario-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        folder_ = made ? made : "/tmp";
        // A name of its own, so that products of tests running side by side
        // never meet in the registry or in Program Files.
        name_ = "Scenario " + folder_.substr(folder_.size() - 6);
        std::string content(second_size, 'x');
        for (size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
        write_text(folder_ + "/first.txt", "first file\r\n");
        write_text(folder_ + "/second.txt", content);
        write_text(folder_ + "/manifest.toml",
                   "[product]\nname = \"" + name_ + "\"\npublisher = \"Quorvane Tests\"\nversion = \"1.0\"\n"
                   "date = \"2024-06-01 12:00:00\"\n[flags]\n" +
                       flags + "\n[data]\n" + data +
                       "\n[[file]]\nsource = \"first.txt\"\ndestination = \"ab\\\\first.txt\"\n"
                       "date = \"2024-06-01 12:00:00\"\n"
                       "[[file]]\nsource = \"second.txt\"\ndestination = \"second.txt\"\ndate = \"none\"\n");
        std::string command = std::string("'") + QV_QUORVANE + "' build '" + folder_ +
                              "/manifest.toml' --arch " + std::string(scenario::setup_arch()) + " -o '" + setup() + "' > '" + folder_ +
                              "/build.log' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << read_text(folder_ + "/build.log");
    }
    ~Product()
    {
        std::system(("rm -rf '" + folder_ + "'").c_str());
        scenario::remove_tree(scenario::linux_path(scenario::program_files() + "\\" + name_));
        scenario::reg_command("delete \"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                              name_ + "\" /f");
    }
    Product(const Product&) = delete;
    Product& operator=(const Product&) = delete;

    std::string setup() const { return folder_ + "/setup.exe"; }
    std::string disk(int n) const { return folder_ + "/Disk" + std::to_string(n) + ".QVN"; }
    const std::string& folder() const { return folder_; }

    static std::string read_text(const std::string& path)
    {
        Bytes bytes = read_bytes(path);
        return std::string(bytes.begin(), bytes.end());
    }

private:
    std::string folder_;
    std::string name_;
};

// The output of an automatic run that reads the whole archive and installs it.
void expect_installed_after(const std::string& output, const std::string& reading)
{
    EXPECT_EQ(output.substr(0, reading.size()), reading);
    EXPECT_NE(output.find(as_console_text("Storing files...\r\nab\\first.txt -> " + scenario::program_files() + "\\Scenario ")),
              std::string::npos)
        << output;
    const std::string success = as_console_text("\nInstallation has been completed successfully.\n");
    EXPECT_EQ(output.substr(output.size() - std::min(output.size(), success.size())), success);
}

std::string successful_reading(bool compressed)
{
    return as_console_text(BANNER + "Extracting files...OK\n" + (compressed ? "Decompressing...OK\n" : ""));
}

// Runs setup.exe until its fatal frame, checks the key wait, presses a key.
std::string run_until_fatal_key(const std::string& setup)
{
    return scenario::run_until_key_wait(setup, {"/a"});
}

TEST(ArchiveReading, ReadsHeaderAndDataFromSetupAlone)
{
    for (bool compressed : {true, false}) {
        SCOPED_TRACE(compressed ? "compressed" : "stored");
        Product product(compressed ? "compressed = true" : "compressed = false\nheader_compressed = false",
                        "checksums = true\nuninstallable = true");
        int exit_code = 0;
        std::string output = scenario::run_to_end(product.setup(), {"/a"}, &exit_code);
        expect_installed_after(output, successful_reading(compressed));
        EXPECT_EQ(exit_code, 1);
    }
}

// A medium that holds the stub and the header with about 1300 bytes of data; a
// product of split_size() bytes then spreads over setup.exe, Disk2.QVN, Disk3.QVN
// and Disk4.QVN, whatever the stub's size.
size_t medium_size()
{
    return read_bytes(QV_SETUP_EXE).size() + 1500;
}
size_t split_size()
{
    return 2 * medium_size() + 20000;
}
std::string split_data()
{
    return "compressed = false\nmedium_size = " + std::to_string(medium_size());
}

TEST(ArchiveReading, ReadsADataAreaSplitOverDisks)
{
    Product product(split_data(), "checksums = true", split_size());
    ASSERT_EQ(access(product.disk(2).c_str(), F_OK), 0) << "the product was not split";
    int exit_code = 0;
    std::string output = scenario::run_to_end(product.setup(), {"/a"}, &exit_code);
    expect_installed_after(output, successful_reading(false));
    EXPECT_EQ(exit_code, 1);
}

std::string disk_prompt(int disk)
{
    return as_console_text("\r\nPlease insert disk #" + std::to_string(disk) +
                           " into drive Z: and press any key.");
}

// Splits the product so that the last disk holds data, and returns its number.
int last_disk(const Product& product)
{
    int n = 2;
    while (access(product.disk(n + 1).c_str(), F_OK) == 0)
        ++n;
    return n;
}

TEST(ArchiveReading, AsksForAMissingDiskUntilItIsThere)
{
    Product product(split_data(), "checksums = true", split_size());
    ASSERT_EQ(access(product.disk(3).c_str(), F_OK), 0) << "the product needs three pieces";
    int disk = last_disk(product);
    std::string away = product.disk(disk) + ".away";
    ASSERT_EQ(std::rename(product.disk(disk).c_str(), away.c_str()), 0);

    WineProcess setup(product.setup(), {"/a"});
    ASSERT_TRUE(setup.wait_for(disk_prompt(disk))) << setup.output();
    EXPECT_TRUE(setup.still_running_after(300ms));
    setup.reply("x"); // still missing: asked again
    ASSERT_TRUE(setup.wait_for(disk_prompt(disk))) << setup.output();
    ASSERT_EQ(std::rename(away.c_str(), product.disk(disk).c_str()), 0);
    setup.reply("x");
    EXPECT_EQ(setup.wait_exit(), 1);
    // The whole archive is read before anything is installed: the disks are asked for first.
    expect_installed_after(setup.output(), as_console_text(BANNER) + disk_prompt(disk) + disk_prompt(disk) +
                                               as_console_text("\r\n\nExtracting files...OK\n"));
}

TEST(ArchiveReading, EscapeAtTheDiskPromptAbortsTheInstallation)
{
    Product product(split_data(), "", split_size());
    ASSERT_EQ(std::remove(product.disk(2).c_str()), 0);

    WineProcess setup(product.setup(), {"/a"});
    ASSERT_TRUE(setup.wait_for(disk_prompt(2))) << setup.output();
    setup.reply("\x1b\x1b");
    ASSERT_TRUE(setup.wait_for("Installation aborted by the user. Press any key.")) << setup.output();
    EXPECT_TRUE(setup.still_running_after(300ms));
    setup.send_keys("x");
    EXPECT_EQ(setup.wait_exit(), 1);
    EXPECT_EQ(setup.output(), as_console_text(BANNER) + disk_prompt(2) +
                                  as_console_text("\r\n\r\nInstallation aborted by the user. Press any key.\r\n"));
}

TEST(ArchiveReading, AnEmptyContinuationDiskIsFatal)
{
    Product product(split_data(), "", split_size());
    write_bytes(product.disk(2), {});
    std::string output = run_until_fatal_key(product.setup());
    std::string windows_folder = "Z:" + product.folder();
    for (char& c : windows_folder)
        if (c == '/')
            c = '\\';
    EXPECT_EQ(output, as_console_text(BANNER) + frame("The file " + windows_folder + "\\Disk2.QVN is empty."));
}

// Where the parts of a built archive lie.
struct Layout {
    size_t archive;    // offset of the preamble = length of the stub
    size_t header;     // offset of the header block
    uint32_t header_size;
    size_t data;       // offset of the data area
};

Layout layout_of(const Bytes& file)
{
    Layout layout{};
    layout.archive = u32_at(file, file.size() - 4);
    layout.header_size = u32_at(file, layout.archive + 4);
    layout.header = layout.archive + 12;
    layout.data = layout.header + layout.header_size;
    return layout;
}

struct Damage {
    const char* what;
    const char* data;  // the [data] table of the product damaged
    const char* flags; // its [flags] table
    void (*damage)(Bytes& file, const Layout& layout);
    int code;
};

// The first entry's fields in a stored (uncompressed) data area: the name
// "ab\first.txt" and its terminator, then type, attributes and size.
constexpr size_t FIRST_NAME_LENGTH = 12;
size_t first_type(const Layout& l) { return l.data + FIRST_NAME_LENGTH + 1; }
size_t first_size(const Layout& l) { return first_type(l) + 8; }

const char* const STORED = "compressed = false\nheader_compressed = false";
const char* const CHECKED = "checksums = true\nuninstallable = true";

const Damage DAMAGES[] = {
    {"negative trailer", STORED, CHECKED, [](Bytes& f, const Layout&) { put_u32(f, f.size() - 4, 0xFFFFFFFF); },
     10},
    {"trailer past the end", STORED, CHECKED,
     [](Bytes& f, const Layout&) { put_u32(f, f.size() - 4, static_cast<uint32_t>(f.size() + 100)); }, 20},
    {"magic", STORED, CHECKED, [](Bytes& f, const Layout& l) { f[l.archive] ^= 0x01; }, 20},
    {"header size 0", STORED, CHECKED, [](Bytes& f, const Layout& l) { put_u32(f, l.archive + 4, 0); }, 22},
    {"header block past the end", STORED, CHECKED,
     [](Bytes& f, const Layout& l) { put_u32(f, l.archive + 4, static_cast<uint32_t>(f.size())); }, 22},
    // Found out against the file's size, before 2 GB are asked for.
    {"header block of 2 GB", STORED, CHECKED,
     [](Bytes& f, const Layout& l) { put_u32(f, l.archive + 4, 0x7FFFFFF0u); }, 22},
    {"header byte", STORED, CHECKED, [](Bytes& f, const Layout& l) { f[l.header + 40] ^= 0x20; }, 25},
    {"stub byte", STORED, CHECKED, [](Bytes& f, const Layout&) { f[0x50] ^= 0x20; }, 40},
    {"compressed data magic", "compressed = true", CHECKED, [](Bytes& f, const Layout& l) { f[l.data] ^= 0x01; },
     60},
    {"empty name", STORED, CHECKED, [](Bytes& f, const Layout& l) { f[l.data] = 0; }, 70},
    {"negative size", STORED, CHECKED,
     [](Bytes& f, const Layout& l) { put_u32(f, first_size(l), 0x80000000u); }, 80},
    {"size past the end", STORED, CHECKED,
     [](Bytes& f, const Layout& l) { put_u32(f, first_size(l), 0x7FFFFFF0u); }, 90},
    {"content byte", STORED, CHECKED, [](Bytes& f, const Layout& l) { f[first_size(l) + 4] ^= 0x01; }, 100},
    {"type 2", STORED, CHECKED, [](Bytes& f, const Layout& l) { put_u32(f, first_type(l), 2); }, 110},
    {"name of a device", STORED, CHECKED,
     [](Bytes& f, const Layout& l) {
         for (int i = 0; i < 5; ++i)
             f[l.data + 3 + i] = "aux.t"[i];
     },
     120},
    {"name that leaves its folder", STORED, CHECKED,
     [](Bytes& f, const Layout& l) {
         f[l.data] = '.';
         f[l.data + 1] = '.';
     },
     120},
};

TEST(ArchiveReading, EachDamageShowsItsCorruptCode)
{
    for (const Damage& d : DAMAGES) {
        SCOPED_TRACE(d.what);
        Product product(d.data, d.flags);
        Bytes file = read_bytes(product.setup());
        d.damage(file, layout_of(file));
        write_bytes(product.setup(), file);
        std::string output = run_until_fatal_key(product.setup());
        EXPECT_NE(output.find(corrupt(d.code)), std::string::npos) << output;
        EXPECT_EQ(output.substr(output.size() - corrupt(d.code).size()), corrupt(d.code));
    }
}

// Signs setup.exe in place with a throw-away certificate.
void sign_setup(const Product& product)
{
    ThrowAwaySigner signer(product.folder());
    ASSERT_TRUE(signer.ok()) << signer.log();
    const std::string signed_setup = product.folder() + "/signed.exe";
    ASSERT_TRUE(signer.sign(product.setup(), signed_setup)) << signer.log();
    ASSERT_EQ(std::rename(signed_setup.c_str(), product.setup().c_str()), 0);
}

// Signing appends a certificate table after the trailer: the archive is read in
// front of it, from setup.exe alone or with its disks (which are not signed).
TEST(ArchiveReading, ASignedInstallerReadsItsArchiveInFrontOfTheCertificateTable)
{
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "split" : "setup alone");
        Product product(split ? split_data() : STORED, CHECKED, split ? split_size() : 3000);
        ASSERT_EQ(access(product.disk(2).c_str(), F_OK) == 0, split);
        sign_setup(product);
        ASSERT_FALSE(HasFatalFailure());
        int exit_code = 0;
        std::string output = scenario::run_to_end(product.setup(), {"/a"}, &exit_code);
        expect_installed_after(output, successful_reading(false));
        EXPECT_EQ(exit_code, 1);
    }
}

TEST(ArchiveReading, ASignedInstallerWithADamagedByteShowsItsCorruptCode)
{
    for (const std::string what : {"magic", "header byte", "stub byte", "content byte"}) {
        SCOPED_TRACE(what);
        const Damage& d = *std::find_if(std::begin(DAMAGES), std::end(DAMAGES),
                                        [&](const Damage& damage) { return damage.what == what; });
        Product product(d.data, d.flags);
        // Found while the trailer still ends the file; signing moves nothing.
        const Layout layout = layout_of(read_bytes(product.setup()));
        sign_setup(product);
        ASSERT_FALSE(HasFatalFailure());
        Bytes file = read_bytes(product.setup());
        d.damage(file, layout);
        write_bytes(product.setup(), file);
        std::string output = run_until_fatal_key(product.setup());
        EXPECT_EQ(output.substr(output.size() - std::min(output.size(), corrupt(d.code).size())), corrupt(d.code))
            << output;
    }
}

TEST(ArchiveReading, WithoutChecksumsChangedContentIsReadWithoutComplaint)
{
    Product product(STORED, "uninstallable = true\nchecksums = false");
    Bytes file = read_bytes(product.setup());
    Layout layout = layout_of(file);
    file[first_size(layout) + 4] ^= 0x01;
    file[0x50] ^= 0x20;
    write_bytes(product.setup(), file);
    int exit_code = 0;
    std::string output = scenario::run_to_end(product.setup(), {"/a"}, &exit_code);
    expect_installed_after(output, successful_reading(false));
    EXPECT_EQ(exit_code, 1);
}

TEST(ArchiveReading, ADamagedCompressedDataAreaIsADecompressError)
{
    Product product("compressed = true", "checksums = true");
    Bytes file = read_bytes(product.setup());
    Layout layout = layout_of(file);
    // The first token after the block's magic becomes a copy from before the start.
    uint8_t scramble = static_cast<uint8_t>((file.size() - 4 - layout.data) & 0xFF);
    file[layout.data + 4] = static_cast<uint8_t>(0xFF ^ scramble);
    write_bytes(product.setup(), file);
    std::string output = run_until_fatal_key(product.setup());
    // Found while the archive is checked, before the installation begins.
    EXPECT_NE(output.find("FATAL ERROR: Decompress error 1: 0 "), std::string::npos) << output;
    EXPECT_EQ(output.find("Decompressing..."), std::string::npos) << output;
}

} // namespace
