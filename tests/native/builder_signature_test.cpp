// Installers signed after they were built: the builder writes the stub's
// signature fields as zero, so the stub checksum holds once they are set; list
// and verify read a signed installer and say it carries a certificate table.
#include "archive/pe_signature.h"
#include "tests/common/pe_image.h"
#include "tests/common/signing.h"
#include "tests/native/builder_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

// A product of one file of filler_size bytes, stored as it is, so that each
// byte of filler makes the installer one byte longer.
std::string write_product(const ScratchFolder& scratch, size_t filler_size, const std::string& data = "")
{
    write_text(scratch / "filler.txt", std::string(filler_size, 'f'));
    write_text(scratch / "manifest.toml", "[product]\nname = \"Signed\"\ndate = \"2024-06-01 12:00:00\"\n"
                                          "[flags]\nchecksums = true\n[data]\ncompressed = false\n" +
                                              data + "[[file]]\nsource = \"filler.txt\"\n");
    return scratch / "manifest.toml";
}

TEST(BuilderSignature, TheStubIsWrittenWithItsSignatureFieldsZero)
{
    using namespace pe_image;
    const size_t entry = security_entry_at(PE32);
    Bytes stub = program(PE32, 0x400);
    std::fill(stub.end() - 4, stub.end(), 0);
    put_u32(stub, entry, 0x2000);
    put_u32(stub, entry + 4, 0x100);
    Bytes cleared = stub;
    put_u32(cleared, CHECKSUM_AT, 0);
    std::fill(cleared.begin() + entry, cleared.begin() + entry + 8, 0);

    struct Case {
        const char* what;
        std::function<void(Bytes&)> change; // to the built installer
        const char* failure;                // part of verify's message; null: verify passes
    };
    const Case cases[] = {
        {"as built", [](Bytes&) {}, nullptr},
        {"the fields set as signing sets them",
         [&](Bytes& f) {
             put_u32(f, CHECKSUM_AT, 0x0001C562);
             put_u32(f, entry, 0x3000);
             put_u32(f, entry + 4, 0x598);
         },
         nullptr},
        // A writer that covered the checksum field as it stood: the field holds
        // 0x1000 and a word of the DOS stub 0x1000 less, so the raw sum still holds.
        {"another writer's stub with its checksum field",
         [](Bytes& f) {
             put_u32(f, CHECKSUM_AT, 0x1000);
             put_u32(f, 0x30, u32_at(f, 0x30) - 0x1000);
         },
         nullptr},
        {"a stub byte outside the fields", [](Bytes& f) { f[0x200] ^= 0x01; },
         "stub: the program in front of the archive does not match its checksum (corrupt archive, error code 40)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        write_bytes(scratch / "stub.exe", stub);
        CommandResult build = run_build(write_product(scratch, 10), scratch / "setup.exe", scratch / "stub.exe");
        ASSERT_EQ(build.status, 0) << build.err;
        Bytes built = read_bytes(scratch / "setup.exe");
        EXPECT_EQ(Bytes(built.begin(), built.begin() + static_cast<std::ptrdiff_t>(stub.size())), cleared);
        c.change(built);
        write_bytes(scratch / "setup.exe", built);
        CommandResult verify = run_verify(scratch / "setup.exe");
        EXPECT_EQ(verify.status, c.failure ? 1 : 0) << verify.err;
        if (c.failure) {
            EXPECT_NE(verify.err.find(c.failure), std::string::npos) << verify.err;
        }
    }
}

#ifdef QV_HAVE_STUBS
std::string shipped_x86_64_stub()
{
    std::string program(QV_BUILDER_PROGRAM);
    return program.substr(0, program.rfind('/')) + "/stubs/setup-x86_64.exe";
}

// Signed by osslsigncode, the installer is padded with zero bytes to a multiple
// of 8 and the certificate table follows: each of the eight paddings is read, as
// is a signed installer with a continuation disk.
TEST(BuilderSignature, ASignedInstallerVerifiesAndSaysItIsSigned)
{
    ScratchFolder keys;
    ThrowAwaySigner signer(keys.path());
    ASSERT_TRUE(signer.ok()) << signer.log();
    std::set<size_t> paddings;
    for (size_t filler = 1; filler <= 9; ++filler) {
        SCOPED_TRACE(filler);
        ScratchFolder scratch;
        // The last product is split: its data area ends on Disk2.QVN.
        const size_t medium = read_bytes(shipped_x86_64_stub()).size() + 120;
        std::string data = filler == 9 ? "medium_size = " + std::to_string(medium) + "\n" : "";
        CommandResult build = run_build(write_product(scratch, 40 + filler, data), scratch / "setup.exe",
                                        shipped_x86_64_stub());
        ASSERT_EQ(build.status, 0) << build.err;
        ASSERT_EQ(file_exists(scratch / "Disk2.QVN"), filler == 9);
        ASSERT_TRUE(signer.sign(scratch / "setup.exe", scratch / "signed.exe")) << signer.log();
        if (filler == 1) {
            EXPECT_TRUE(signer.verify(scratch / "signed.exe")) << signer.log();
        }

        // The table stands at the first multiple of 8 from the installer's end on.
        const Bytes unsigned_file = read_bytes(scratch / "setup.exe");
        const Bytes signed_file = read_bytes(scratch / "signed.exe");
        const size_t table = (unsigned_file.size() + 7) / 8 * 8;
        ASSERT_GT(signed_file.size(), table);
        paddings.insert(table - unsigned_file.size());
        // Signing changed nothing in front of the table but the two fields.
        SignatureFields fields = find_signature_fields(signed_file.data(), PE_HEADER_READ_SIZE);
        Bytes in_front(signed_file.begin(), signed_file.begin() + static_cast<std::ptrdiff_t>(unsigned_file.size()));
        clear_signature_fields(fields, in_front.data(), 0, static_cast<int32_t>(in_front.size()));
        EXPECT_EQ(in_front, unsigned_file);

        const std::string table_text = "Authenticode certificate table of " +
                                       std::to_string(signed_file.size() - table) + " bytes at offset " +
                                       std::to_string(table);
        CommandResult verify = run_verify(scratch / "signed.exe");
        EXPECT_EQ(verify.status, 0) << verify.err;
        EXPECT_NE(verify.out.find(scratch / "signed.exe: note: signed: " + table_text + ";"), std::string::npos)
            << verify.out;
        EXPECT_NE(verify.out.find(filler == 9 ? "in 2 pieces" : "in 1 piece"), std::string::npos) << verify.out;
        CommandResult list = run_list(scratch / "signed.exe");
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_NE(list.out.find("\n  signature         " + table_text + "\n"), std::string::npos) << list.out;
        ASSERT_EQ(run_extract(scratch / "signed.exe", scratch / "x").status, 0);
        EXPECT_EQ(read_bytes(scratch / "x/filler.txt"), read_bytes(scratch / "filler.txt"));
    }
    EXPECT_EQ(paddings.size(), 8u) << "every padding from 0 to 7 was met";
}
#endif

} // namespace
