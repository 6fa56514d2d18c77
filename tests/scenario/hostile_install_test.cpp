// Installations that meet what small, well-made products never reach: a data
// area whose last disk was cut short, a name thousands of folders deep, a disk
// that fills up while files are stored.
#include "installed_files.h"
#include "sample_product.h"
#include "tests/common/console_text.h"
#include "wine_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

using namespace scenario;

namespace {

// Bytes that no compressor shrinks, the same on every run.
std::string noise(size_t size, unsigned seed)
{
    // The standard fixes the sequence of mt19937 for a seed; a distribution is avoided, since its
    // results may differ between libraries.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

TEST(HostileInstall, ALastDiskCutShortIsACorruptArchiveNotAPromptForTheNext)
{
    ProductFolder folder;
    folder.write("data.bin", noise(500000, 7));
    // data.bin does not shrink, so its 500,000 bytes need more than three media of 150,000
    // (together 450,000).
    std::string setup = folder.build("[product]\nname = \"Scn cut disk\"\npublisher = \"Scn Maker cut disk\"\n"
                                     "[flags]\nautomatic = true\n"
                                     "[data]\nmedium_size = 150000\n"
                                     "[[file]]\nsource = \"data.bin\"\n");
    const std::string disk3 = folder.path() + "/Disk3.QVN";
    ASSERT_TRUE(path_exists(folder.path() + "/Disk4.QVN")) << "the product needs three continuation disks";
    // Disk3.QVN is set to a third of medium_size while Disk4.QVN stays as built, so the data
    // breaks off although a further disk is at hand.
    std::filesystem::resize_file(disk3, 50000);

    WineProcess process(setup, {});
    ASSERT_TRUE(process.wait_for("Error code: 50")) << process.output();
    ASSERT_TRUE(process.wait_for("Press any key to exit.")) << process.output();
    process.reply("x");
    EXPECT_EQ(process.wait_exit(), 1);
    EXPECT_EQ(process.output().find("Please insert disk"), std::string::npos) << process.output();
    EXPECT_FALSE(path_exists(linux_path(program_files() + "\\Scn cut disk\\data.bin")));
    // The installation folder lies in the Wine prefix, outside the scratch folder that
    // ProductFolder removes.
    remove_tree(linux_path(program_files() + "\\Scn cut disk"));
}

TEST(HostileInstall, ANameThousandsOfFoldersDeepEndsWithAMessage)
{
    SampleProduct product("deep-name");
    std::string deep;
    // Each pass adds an a and two backslashes, which the manifest's quoted string reads as one:
    // 2,500 folders in 5,000 characters.
    for (int i = 0; i < 2500; ++i)
        deep += "a\\\\";
    SampleOptions options;
    options.extra_files = "[[file]]\nsource = \"notes.txt\"\ndestination = \"" + deep + "deep.txt\"\n";
    WineProcess process(product.build(options), {"/a"});
    // Only the start of the path is compared, so the test does not fix how deep the installer gets
    // before it fails.
    ASSERT_TRUE(process.wait_for("FATAL ERROR: Unable to create directory:\r\r\n" + product.install_dir() + "\\a\\a\\"))
        << process.output().substr(0, 2000);
    ASSERT_TRUE(process.wait_for("The installation program must abort.\r\r\n\r\r\nPress any key to exit."));
    process.reply("x");
    EXPECT_EQ(process.wait_exit(), 1);
    // c00000fd is the Windows status for a stack overflow, which must not be how the deep name
    // ends.
    EXPECT_EQ(process.errors().find("c00000fd"), std::string::npos) << process.errors();
}

// A small file system of its own, mounted where the product's installation
// folder goes, so that the disk fills up while the product is stored.
class SmallDisk {
public:
    SmallDisk(const std::string& windows_folder, const std::string& size)
        : link_(linux_path(windows_folder))
    {
        char pattern[] = "/tmp/qv-small-disk-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        mount_point_ = pattern;
        const std::string options = "size=" + size;
        mounted_ = mount("tmpfs", mount_point_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        EXPECT_TRUE(mounted_) << "a tmpfs could not be mounted (the test needs root): " << std::strerror(errno);
        // Files written below link_ land on the tmpfs and count against its size. The parent of
        // link_ must exist and link_ itself must not, or create_symlink throws.
        std::filesystem::create_symlink(mount_point_, link_);
    }
    ~SmallDisk()
    {
        // remove deletes the link, not what it points to. The unmount must come before rmdir,
        // which cannot delete a folder in use as a mount point; the stored files go with the
        // tmpfs.
        std::filesystem::remove(link_);
        if (mounted_)
            umount(mount_point_.c_str());
        rmdir(mount_point_.c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Without the mount the link leads to a plain folder in /tmp that has no 512k limit, so the
    // test must stop when this is false.
    bool mounted() const { return mounted_; }

private:
    std::string link_;
    std::string mount_point_;
    bool mounted_ = false;
};

TEST(HostileInstall, AFileThatDoesNotFitOnTheDiskIsReportedAndNotLeftHalfWritten)
{
    SampleProduct product("disk-full");
    product.folder().write("big.bin", noise(1 << 20, 11));
    SampleOptions options;
    options.extra_files = "[[file]]\nsource = \"big.bin\"\ndestination = \"big.bin\"\n"
                          "[[file]]\nsource = \"notes.txt\"\ndestination = \"after.txt\"\n";
    std::string setup = product.build(options);
    // The 1,048,576 bytes of big.bin cannot fit into 512k (524,288). Declared after product, disk
    // is destroyed first, so the link is gone before product's destructor runs.
    SmallDisk disk(product.install_dir(), "512k");
    ASSERT_TRUE(disk.mounted());

    int exit_code = 0;
    std::string output = run_to_end(setup, {"/a"}, &exit_code);
    EXPECT_EQ(exit_code, 1);
    const std::string big = product.install_dir() + "\\big.bin";
    EXPECT_NE(output.find(as_console_text("\r\nFailed to store: " + big)), std::string::npos) << output;
    EXPECT_NE(output.find("Installation has been completed with partial success."), std::string::npos) << output;
    // Nothing half-written stays behind; the files before and after it are stored and listed.
    EXPECT_FALSE(path_exists(linux_path(big)));
    // after.txt follows big.bin in the manifest, so its presence shows that the installation went
    // on after the failure.
    EXPECT_TRUE(path_exists(linux_path(product.install_dir() + "\\after.txt")));
    const std::string listed = read_file(linux_path(product.install_dir() + "\\Uninstall.DAT"));
    EXPECT_NE(listed.find(product.install_dir() + "\\bin\\tool.exe\r\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find(product.install_dir() + "\\after.txt\r\n"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("big.bin"), std::string::npos) << listed;
    const std::string log = read_file(linux_path(product.install_dir() + "\\Install.LOG"));
    EXPECT_NE(log.find("Unable to write file: " + big + "\r\n"), std::string::npos) << log;
}

} // namespace
