// An installer signed after it was built installs as the unsigned one does, and
// the Uninstall.EXE it writes is the bare program, unsigned, which removes the
// product again.
#include "installed_files.h"
#include "sample_product.h"
#include "tests/common/console_text.h"
#include "tests/common/signing.h"
#include "wine_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scenario;

namespace {

// Builds the product with a file of filler that makes setup.exe 5 bytes longer
// than a multiple of 8: signing pads it with three zero bytes, which meet the
// zero high bytes of its trailer. Stored as it is, each byte of filler makes the
// installer one byte longer.
std::string build_padded(SampleProduct& product)
{
    SampleOptions options;
    options.compressed = false;
    options.header_compressed = false;
    options.extra_files = "[[file]]\nsource = \"filler.txt\"\ndate = \"2024-06-01 12:00:00\"\n";
    auto build_with = [&](size_t filler) {
        product.folder().write("filler.txt", std::string(filler, 'f'));
        return product.build(options);
    };
    const size_t first = read_file(build_with(8)).size();
    std::string setup = build_with(8 + (13 - first % 8) % 8);
    EXPECT_EQ(read_file(setup).size() % 8, 5u);
    return setup;
}

// Removes the product through its Uninstall.EXE and waits for the self-removal.
void remove_product(const SampleProduct& product)
{
    int exit_code = 0;
    std::string output =
        run_to_end(linux_path(product.install_dir() + "\\Uninstall.EXE"), {"/a", "/u:" + product.name}, &exit_code);
    EXPECT_EQ(exit_code, 1);
    EXPECT_NE(output.find(as_console_text(product.name + " has successfully been uninstalled.\r\n")),
              std::string::npos)
        << output;
    EXPECT_TRUE(wait_until_gone(linux_path(product.install_dir())));
    EXPECT_TRUE(wait_until_gone(linux_path("C:\\delunins.bat")));
}

TEST(SignedInstaller, InstallsAsTheUnsignedOneAndItsUninstallerRemovesTheProduct)
{
    SampleProduct product("signed");
    const std::string setup = build_padded(product);
    ASSERT_FALSE(HasFailure());
    ThrowAwaySigner signer(product.folder().path());
    ASSERT_TRUE(signer.ok()) << signer.log();
    const std::string signed_setup = product.folder().path() + "/signed.exe";
    ASSERT_TRUE(signer.sign(setup, signed_setup)) << signer.log();
    EXPECT_TRUE(signer.verify(signed_setup)) << signer.log();
    ASSERT_GT(read_file(signed_setup).size(), read_file(setup).size() + 3);

    int exit_code = 0;
    const std::string unsigned_output = run_to_end(setup, {"/a"}, &exit_code);
    ASSERT_NE(unsigned_output.find("Installation has been completed successfully."), std::string::npos)
        << unsigned_output;
    const std::vector<std::string> unsigned_files = list_tree(linux_path(product.install_dir()));
    remove_product(product);
    ASSERT_FALSE(HasFailure());

    EXPECT_EQ(run_to_end(signed_setup, {"/a"}, &exit_code), unsigned_output);
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(list_tree(linux_path(product.install_dir())), unsigned_files);
    // The bare program as built: no security entry names a table past its end,
    // and its trailer is 0.
    EXPECT_EQ(read_file(linux_path(product.install_dir() + "\\Uninstall.EXE")), read_file(QV_SETUP_EXE));
    remove_product(product);
}

} // namespace
