#include "archive/header_reader.h"

#include "archive/corrupt_archive.h"
#include "archive/decompress.h"
#include "archive/name_rules.h"
#include "archive/record_fields.h"
#include "archive/stored_date.h"

namespace {

// Reads the header's fields from the decoded block; the first text that is too
// long stops the reading with code 24.
class HeaderFieldReader {
public:
    explicit HeaderFieldReader(Buffer& block) : block_(block) {}
    void word(uint32_t& value) { block_.read_u32(value); }
    void int32(int32_t& value) { block_.read_i32(value); }
    void date(FileDate& value)
    {
        block_.read(stored_bytes(value), STORED_DATE_SIZE);
        take_stored_order(value);
    }
    // Names become folders, keys and parts of messages; texts are shown and run.
    void name(String& value) { bounded(value, NAME_MAX_BYTES); }
    void text(String& value) { bounded(value, HEADER_TEXT_MAX_BYTES); }
    bool too_long = false;

private:
    void bounded(String& value, int32_t limit)
    {
        if (too_long || block_.string_length() > limit) {
            too_long = true;
            return;
        }
        block_.read_string(value);
    }
    Buffer& block_;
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
    block.seek(0);

    // Fields past the end of a short header read as zeros and empty texts.
    uint32_t flags = 0;
    block.read_u32(flags);
    block.seek(0);
    if ((flags & FLAG_CHECKSUMS) && block.checksum() != key)
        return ReadFault::corrupt(CORRUPT_HEADER_CHECKSUM);
    HeaderFieldReader reader(block);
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
