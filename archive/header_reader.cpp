#include "archive/header_reader.h"

#include "archive/corrupt_archive.h"
#include "archive/decompress.h"
#include "archive/little_endian.h"
#include "archive/name_rules.h"
#include "archive/record_fields.h"
#include "archive/stored_date.h"
#include "core32/register_arguments.h"

#include <cstring>

namespace {

// Reads the header's fields from the decoded block. Bytes past its end read as
// zeros and texts there as empty; the first text that is too long stops the
// reading with code 24.
class HeaderFieldReader {
public:
    HeaderFieldReader(const uint8_t* bytes, int32_t size) : at_(bytes), end_(bytes + size) {}
    // Taken in place: the stored little-endian order is the host's own on every
    // target but the portable fallback of u32_at.
    IN_REGISTERS void word(uint32_t& value)
    {
        take(reinterpret_cast<uint8_t*>(&value), 4);
        value = u32_at(reinterpret_cast<const uint8_t*>(&value));
    }
    void int32(int32_t& value) { word(reinterpret_cast<uint32_t&>(value)); }
    void date(FileDate& value)
    {
        take(stored_bytes(value), STORED_DATE_SIZE);
        take_stored_order(value);
    }
    // Names become folders, keys and parts of messages; texts are shown and run.
    void name(String& value) { bounded(value, NAME_MAX_BYTES); }
    void text(String& value) { bounded(value, HEADER_TEXT_MAX_BYTES); }
    bool too_long = false;

private:
    IN_REGISTERS void take(uint8_t* dest, int32_t n)
    {
        const int32_t left = static_cast<int32_t>(end_ - at_);
        const int32_t k = left < n ? left : n;
        if (k > 0)
            std::memcpy(dest, at_, static_cast<size_t>(k));
        std::memset(dest + k, 0, static_cast<size_t>(n - k));
        at_ += k;
    }
    // The text up to its terminator or the block's end.
    IN_REGISTERS void bounded(String& value, int32_t limit)
    {
        if (too_long)
            return;
        const int32_t left = static_cast<int32_t>(end_ - at_);
        const void* terminator = left > 0 ? std::memchr(at_, 0, static_cast<size_t>(left)) : nullptr;
        const int32_t length = terminator ? static_cast<int32_t>(static_cast<const uint8_t*>(terminator) - at_) : left;
        if (length > limit) {
            too_long = true;
            return;
        }
        value.assign(reinterpret_cast<const char*>(at_), length); // 0 clears
        at_ += terminator ? length + 1 : length;
    }
    const uint8_t* at_;
    const uint8_t* end_;
};

} // namespace

ReadFault read_header(Buffer& block, uint32_t key, ArchiveHeader& header, bool* compressed)
{
    block.xor_key(key);
    BlockDecoding decoding = decompress_buffer(block); // an uncompressed header is used as it is
    if (compressed)
        *compressed = decoding.compressed;
    if (decoding.fault)
        return decoding.fault;

    // Fields past the end of a short header read as zeros and empty texts.
    HeaderFieldReader reader(block.data(), block.size());
    uint32_t flags = 0;
    HeaderFieldReader(reader).word(flags);
    if ((flags & FLAG_CHECKSUMS) && block.checksum() != key)
        return ReadFault::corrupt(CORRUPT_HEADER_CHECKSUM);
    visit_header_fields(header, reader);
    if (header.data_size < 0)
        return ReadFault::corrupt(CORRUPT_HEADER_SIZE);
    if (reader.too_long)
        return ReadFault::corrupt(CORRUPT_HEADER_TEXT_TOO_LONG);
    // The start-menu folder is made below the user's Programs folder.
    if (folder_name_fault(header.product_start_menu.c_str()) != NameFault::none)
        return ReadFault::corrupt(CORRUPT_ENTRY_UNSAFE_NAME);
    return {};
}
