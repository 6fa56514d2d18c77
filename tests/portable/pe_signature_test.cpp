// Finding the signature fields of a PE header and the trailer of a signed file,
// on programs made byte by byte: sound, signed with every padding, malformed.
#include "archive/pe_signature.h"
#include "archive/stub_checksum.h"
#include "archive/trailer_place.h"
#include "core32/buffer.h"
#include "tests/common/pe_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

namespace {

using namespace pe_image;

// An archive offset whose trailer ends in two zero bytes (00 03 00 00), as every
// offset below 16 MiB does: they meet the zero bytes that signing pads with.
constexpr size_t STUB_SIZE = 0x300;

// An installer in miniature: a bare program, the archive magic and data_size
// bytes, then the trailer.
Bytes installer(uint16_t kind, size_t data_size)
{
    // The archive begins right behind the stub, so the value STUB_SIZE in the trailer is the
    // offset of the magic. The whole is 0x300 + 4 + data_size + 4 bytes, 776 plus the data and so
    // a multiple of 8 for no data: data_size decides how much padding signing has to add.
    Bytes file = program(kind, STUB_SIZE);
    std::fill(file.end() - 4, file.end(), 0);
    file.insert(file.end(), {0x4E, 0x61, 0xBC, 0x00});
    file.insert(file.end(), data_size, 0x5A);
    file.resize(file.size() + 4);
    put_u32(file, file.size() - 4, STUB_SIZE);
    return file;
}

// Serves a byte vector through the interface find_trailer reads by, so no test needs a file on
// disk.
class MemoryFile : public ProgramBytes {
public:
    explicit MemoryFile(const Bytes& bytes) : bytes_(bytes) {}
    bool read_at(int64_t position, void* dest, int32_t n) override
    {
        // The range is checked as a whole before anything is copied: a 780-byte file yields 4
        // bytes at 776, while at 777 the call returns false and leaves dest as it was.
        if (position < 0 || n < 0 || position + n > static_cast<int64_t>(bytes_.size()))
            return false;
        std::memcpy(dest, bytes_.data() + position, static_cast<size_t>(n));
        return true;
    }

private:
    // Held by reference, so the vector must outlive the reader and not be resized meanwhile;
    // place_in keeps the reader local to one call.
    const Bytes& bytes_;
};

TrailerPlace place_in(const Bytes& file)
{
    MemoryFile memory(file);
    return find_trailer(memory, static_cast<int64_t>(file.size()));
}

SignatureFields fields_of(const Bytes& file)
{
    // At most PE_HEADER_READ_SIZE bytes are handed over, and a shorter file at its own length, so
    // fields beyond that part cannot be found.
    return find_signature_fields(file.data(), static_cast<int32_t>(std::min<size_t>(file.size(), PE_HEADER_READ_SIZE)));
}

TEST(SignatureFields, AreFoundInBothKindsOfHeader)
{
    struct Case {
        uint16_t kind;
        int32_t security_entry; // counted by hand from the layout of the headers
    };
    // With the optional header at 0x58, the checksum 64 bytes into it is at 0x98 for both kinds.
    // The data directory starts 96 bytes in for PE32 and 112 for PE32+, and the security entry is
    // its fifth, of 8 bytes each: 0x58 + 96 + 32 = 0xD8 and 0x58 + 112 + 32 = 0xE8.
    for (const Case& c : {Case{PE32, 0xD8}, Case{PE32_PLUS, 0xE8}}) {
        SCOPED_TRACE(c.kind);
        Bytes file = installer(c.kind, 10);
        sign(file, c.kind, 40);
        SignatureFields fields = fields_of(file);
        EXPECT_EQ(fields.checksum_field, 0x98);
        EXPECT_EQ(fields.security_entry, c.security_entry);
        EXPECT_EQ(fields.table_offset, file.size() - 40);
        EXPECT_EQ(fields.table_size, 40u);
        EXPECT_TRUE(signature_ends_file(fields, static_cast<int64_t>(file.size())));
    }
}

// Every one of these is an unsigned file: its trailer is its last four bytes.
TEST(SignatureFields, AMalformedHeaderMeansNoSignature)
{
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        bool checksum_field; // the checksum field is still found
    };
    const size_t entry = security_entry_at(PE32_PLUS);
    // Past the 4-byte PE signature, 16 bytes into the file header, lies the 16-bit size of the
    // optional header.
    const size_t optional_size = HEADER_AT + 4 + 16;
    // Each row breaks one condition. A size of 66 covers half of the checksum at 64 to 67, and
    // entry + 4 - OPTIONAL_AT covers the entry's offset but not its size. Four directory entries
    // end just before the security entry, which has index 4. Cutting at 50 removes the PE header's
    // offset at 0x3C.
    const Case cases[] = {
        {"no MZ", [](Bytes& f) { f[0] = 'X'; }, false},
        {"PE header past the end", [](Bytes& f) { put_u32(f, 0x3C, 0xFFFFFFF0u); }, false},
        {"PE header beyond the bytes read", [](Bytes& f) { put_u32(f, 0x3C, PE_HEADER_READ_SIZE - 20); }, false},
        {"no PE signature", [](Bytes& f) { f[HEADER_AT + 2] = 'X'; }, false},
        {"optional header of no known kind", [](Bytes& f) { put_u16(f, OPTIONAL_AT, 0x107); }, false},
        {"optional header too short for the checksum", [&](Bytes& f) { put_u16(f, optional_size, 66); }, false},
        {"optional header too short for the security entry",
         [&](Bytes& f) { put_u16(f, optional_size, static_cast<uint16_t>(entry + 4 - OPTIONAL_AT)); }, true},
        {"four data directory entries", [](Bytes& f) { put_u32(f, directory_count_at(PE32_PLUS), 4); }, true},
        {"cut short in the DOS header", [](Bytes& f) { f.resize(50); }, false},
        {"cut short before the security entry", [&](Bytes& f) { f.resize(entry + 6); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With this much data the file is longer than the part read, so a header placed at
        // PE_HEADER_READ_SIZE - 20 lies inside the file but runs out of the bytes handed over.
        Bytes file = installer(PE32_PLUS, PE_HEADER_READ_SIZE);
        sign(file, PE32_PLUS);
        c.damage(file);
        SignatureFields fields = fields_of(file);
        // Offset 0 stands for a field not found; the checksum may be found even when the security
        // entry is not.
        EXPECT_EQ(fields.checksum_field != 0, c.checksum_field);
        EXPECT_EQ(fields.security_entry, 0);
        TrailerPlace place = place_in(file);
        EXPECT_FALSE(place.is_signed);
        EXPECT_EQ(place.end, static_cast<int64_t>(file.size()));
    }
}

TEST(TrailerPlace, ATableThatDoesNotEndTheFileMeansNoSignature)
{
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
    };
    const size_t entry = security_entry_at(PE32);
    const Case cases[] = {
        {"unsigned", [](Bytes& f) { f = installer(PE32, 5); }},
        {"bytes after the table", [](Bytes& f) { f.insert(f.end(), 16, 0x41); }},
        {"size 0", [&](Bytes& f) { put_u32(f, entry + 4, 0); }},
        {"size past the end", [&](Bytes& f) { put_u32(f, entry + 4, u32_at(f, entry + 4) + 8); }},
        // 32-bit sums would wrap to the file's size.
        {"offset and size past 4 GiB",
         [&](Bytes& f) {
             // For a file of 1000 bytes this gives 0xFFFFFFF8 + 1008 = 2^32 + 1000, which equals
             // the file's size only when cut to 32 bits.
             put_u32(f, entry, 0xFFFFFFF8u);
             put_u32(f, entry + 4, static_cast<uint32_t>(f.size() + 8));
         }},
        {"table at 0", [&](Bytes& f) {
             // Offset plus size does end the file here, so the offset itself has to rule the table
             // out.
             put_u32(f, entry, 0);
             put_u32(f, entry + 4, static_cast<uint32_t>(f.size()));
         }},
        {"table at 2, no room for a trailer", [&](Bytes& f) {
             // This sum is right too, but 2 bytes in front of the table cannot hold a 4-byte
             // trailer.
             put_u32(f, entry, 2);
             put_u32(f, entry + 4, static_cast<uint32_t>(f.size() - 2));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = installer(PE32, 5);
        sign(file, PE32);
        c.change(file);
        TrailerPlace place = place_in(file);
        EXPECT_FALSE(place.is_signed);
        EXPECT_EQ(place.end, static_cast<int64_t>(file.size()));
    }
}

TEST(TrailerPlace, IsFoundInFrontOfTheTableWhateverThePadding)
{
    for (uint16_t kind : {PE32, PE32_PLUS}) {
        std::set<size_t> paddings;
        for (size_t data = 0; data < 8; ++data) {
            SCOPED_TRACE(data);
            const Bytes built = installer(kind, data);
            Bytes file = built;
            sign(file, kind);
            TrailerPlace place = place_in(file);
            EXPECT_TRUE(place.is_signed);
            EXPECT_EQ(place.end, static_cast<int64_t>(built.size()));
            // Data of 0 bytes makes 776 and needs no padding; 1 byte makes 777, padded by 7 to
            // 784.
            paddings.insert(place.signature.table_offset - built.size());
        }
        EXPECT_EQ(paddings.size(), 8u) << "every padding from 0 to 7 is tried";
    }
}

// A signed file whose magic is damaged still names a trailer that is not 0, so
// the reader reports the missing magic; a signed bare program's trailer is 0
// (its last section is padded with zero bytes, as linkers write it).
TEST(TrailerPlace, ADamagedMagicOrNoArchiveIsStillFoundOut)
{
    for (size_t data = 0; data < 8; ++data) {
        SCOPED_TRACE(data);
        Bytes file = installer(PE32_PLUS, data);
        // One flipped bit is enough for the magic no longer to match, while the trailer still
        // points at it.
        file[STUB_SIZE] ^= 0x01;
        sign(file, PE32_PLUS);
        TrailerPlace place = place_in(file);
        const int64_t table = place.signature.table_offset;
        EXPECT_TRUE(place.is_signed);
        // Without a magic to confirm the place, no exact end is demanded, just one within the 7
        // bytes that padding can take.
        EXPECT_TRUE(place.end <= table && place.end >= table - 7) << place.end;
        EXPECT_NE(u32_at(file, static_cast<size_t>(place.end - 4)), 0u);

        Bytes bare = program(PE32_PLUS, STUB_SIZE + 4 + data);
        // With 16 zero bytes at its end, four bytes read in front of an end up to 12 bytes before
        // the program's own are all 0.
        std::fill(bare.end() - 16, bare.end(), 0);
        sign(bare, PE32_PLUS);
        place = place_in(bare);
        EXPECT_TRUE(place.is_signed);
        EXPECT_EQ(u32_at(bare, static_cast<size_t>(place.end - 4)), 0u);
    }
}

TEST(ClearSignatureFields, ClearsBothFieldsAndNothingElseInAnyPieces)
{
    Bytes file = installer(PE32_PLUS, 3);
    sign(file, PE32_PLUS);
    const SignatureFields fields = fields_of(file);
    Bytes expected = file;
    std::fill(expected.begin() + CHECKSUM_AT, expected.begin() + CHECKSUM_AT + 4, 0);
    std::fill(expected.begin() + security_entry_at(PE32_PLUS), expected.begin() + security_entry_at(PE32_PLUS) + 8, 0);
    // Cut in two at every place from before the checksum field to inside the entry.
    for (size_t cut = CHECKSUM_AT - 1; cut <= security_entry_at(PE32_PLUS) + 5; ++cut) {
        SCOPED_TRACE(cut);
        Bytes pieces = file;
        // The third argument is the position in the file of the piece's first byte. For a cut at
        // 0x9A the first call clears two bytes of the checksum and the second call the other two.
        clear_signature_fields(fields, pieces.data(), 0, static_cast<int32_t>(cut));
        clear_signature_fields(fields, pieces.data() + cut, static_cast<int64_t>(cut),
                               static_cast<int32_t>(pieces.size() - cut));
        EXPECT_EQ(pieces, expected);
    }
}

uint32_t checksum_of(const Bytes& bytes)
{
    return block_checksum(bytes.data(), static_cast<int32_t>(bytes.size()));
}

TEST(StubChecksum, HoldsForTheStubAsItStoodOrAsCleared)
{
    Bytes cleared = program(PE32_PLUS, STUB_SIZE + 3); // three bytes left over after the words
    std::fill(cleared.end() - 4, cleared.end(), 0);
    put_u32(cleared, CHECKSUM_AT, 0);
    Bytes as_signed = cleared;
    put_u32(as_signed, CHECKSUM_AT, 0x0001C562);
    // The stub is 0x303 bytes long, so this entry names a table beyond it; finding the fields
    // needs the header alone.
    put_u32(as_signed, security_entry_at(PE32_PLUS), 0x4000);
    put_u32(as_signed, security_entry_at(PE32_PLUS) + 4, 0x598);
    const SignatureFields fields = fields_of(as_signed);
    Bytes damaged = as_signed;
    // 0x200 lies behind both the checksum and the security entry, so clearing them cannot hide the
    // change.
    damaged[0x200] ^= 0x10;

    struct Case {
        const char* what;
        const Bytes& stub;
        uint32_t stored;
        bool holds;
    };
    // A stored checksum holds if it fits the bytes as they came or the bytes with both fields
    // cleared. The damaged stub fits neither.
    const Case cases[] = {
        {"as the builder wrote it, then signed", as_signed, checksum_of(cleared), true},
        {"as another writer stored it", as_signed, checksum_of(as_signed), true},
        {"a byte outside the fields changed", damaged, checksum_of(cleared), false},
        {"a byte outside the fields changed, raw", damaged, checksum_of(as_signed), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Pieces of 4 bytes split the 8-byte entry between two calls, pieces of 64 put the
        // checksum and the entry into different pieces, and the largest takes the stub at once.
        // All are multiples of 4, so the three odd bytes stay at the end.
        for (int32_t piece_size : {4, 64, 1 << 20}) {
            SCOPED_TRACE(piece_size);
            // clear_and_add writes into the pieces, so each size starts from a fresh copy.
            Bytes stub = c.stub;
            StubChecksum checksum(fields);
            for (int32_t at = 0; at < static_cast<int32_t>(stub.size()); at += piece_size)
                checksum.clear_and_add(stub.data() + at, std::min(piece_size, static_cast<int32_t>(stub.size()) - at));
            EXPECT_EQ(checksum.matches(c.stored), c.holds);
            // The row is recognised by address, since stub refers to the original vector; the
            // damaged stub would still differ from cleared by its changed byte.
            if (&c.stub == &as_signed) {
                EXPECT_EQ(stub, cleared) << "the pieces are left as the builder wrote them";
            }
        }
    }
}

} // namespace
