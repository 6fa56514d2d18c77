#include "archive/file_entry.h"

#include "archive/archive_header.h"
#include "archive/corrupt_archive.h"
#include "archive/little_endian.h"
#include "archive/name_rules.h"
#include "archive/record_fields.h"
#include "archive/stored_date.h"
#include "core32/buffer.h"
#include "core32/hot_code.h"

#include <cstring>

namespace {

// The sum of the whole little-endian words of n bytes (n a multiple of 4).
HOT_CODE uint32_t sum_of_words(const uint8_t* bytes, int32_t n)
{
    uint32_t sum = 0;
    for (int32_t i = 0; i < n; i += 4) {
        uint32_t word;
        std::memcpy(&word, bytes + i, 4);
        sum += word; // little-endian hosts only, as every Windows target is
    }
    return sum;
}

} // namespace

// Reads the fields around the content in their stored order; the first name or
// label that is too long stops the reading of texts.
class EntryFieldReader {
public:
    explicit EntryFieldReader(EntryReader& reader) : reader_(reader) {}
    void word(uint32_t& value)
    {
        uint8_t bytes[4];
        reader_.read_bytes(bytes, 4);
        value = u32_at(bytes);
    }
    void int32(int32_t& value)
    {
        uint32_t stored = 0;
        word(stored);
        value = static_cast<int32_t>(stored);
    }
    void date(FileDate& value)
    {
        reader_.read_bytes(stored_bytes(value), STORED_DATE_SIZE);
        take_stored_order(value);
    }
    void name(String& value)
    {
        if (!too_long && !reader_.read_text(value))
            too_long = true;
    }
    bool too_long = false;

private:
    EntryReader& reader_;
};

// always_sum keeps the sum even for an archive without checksums; finish still compares it only
// with FLAG_CHECKSUMS.
EntryReader::EntryReader(DataAreaStream& stream, uint32_t flags, bool always_sum)
    : stream_(stream), flags_(flags), summing_(always_sum || (flags & FLAG_CHECKSUMS))
{
}

void EntryReader::read_bytes(uint8_t* dest, int32_t n)
{
    while (n > 0) {
        const uint8_t* bytes = nullptr;
        int32_t got = stream_.next(&bytes, n);
        if (got == 0) {
            // Missing bytes read as 0, so a cut-off number has a defined value; ran_out_ makes
            // read_content report the entry as truncated.
            std::memset(dest, 0, static_cast<size_t>(n));
            ran_out_ = true;
            return;
        }
        std::memcpy(dest, bytes, static_cast<size_t>(got));
        dest += got;
        n -= got;
    }
}

// A text up to its terminator or the end of the data area; false, the text
// left empty, when it is longer than NAME_MAX_BYTES.
bool EntryReader::read_text(String& text)
{
    char held[NAME_MAX_BYTES + 1];
    int32_t length = 0;
    bool fits = true;
    for (;;) {
        const uint8_t* bytes = nullptr;
        if (stream_.next(&bytes, 1) == 0 || bytes[0] == 0)
            break;
        if (length == NAME_MAX_BYTES) {
            fits = false;
            length = 0;
            break;
        }
        held[length++] = static_cast<char>(bytes[0]);
    }
    text.assign(held, length);
    return fits;
}

void EntryReader::add_to_sum(const uint8_t* bytes, int32_t n)
{
    int32_t filled = content_read_ & 3;
    content_read_ += n;
    // Complete the word that the piece before left open.
    while (filled != 0 && filled < 4 && n > 0) {
        partial_word_[filled++] = *bytes++;
        --n;
    }
    if (filled == 4)
        sum_ += u32_at(partial_word_);
    int32_t whole = n & ~3;
    sum_ += sum_of_words(bytes, whole);
    std::memcpy(partial_word_, bytes + whole, static_cast<size_t>(n - whole));
}

uint32_t EntryReader::content_sum() const
{
    uint32_t sum = BUFFER_CHECKSUM_SEED + sum_;
    // Leftover bytes count as signed values, so 0xFF adds -1. The content 01 00 00 00 FF gives
    // seed + 1 - 1 + 5 = seed + 5.
    for (int32_t i = 0; i < (content_read_ & 3); ++i)
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(partial_word_[i])));
    return sum + static_cast<uint32_t>(content_read_);
}

const ReadFault& EntryReader::read_head(FileEntry& entry)
{
    // The head's fields are all read below; those after the content are empty
    // until finish reads them.
    entry.content_checksum = 0;
    entry.date = FileDate();
    entry.label.clear();
    refused_field_ = Field::name;
    ran_out_ = false;
    EntryFieldReader fields(*this);
    visit_entry_head(entry, fields);
    if (fields.too_long)
        return fault_ = ReadFault::corrupt(CORRUPT_ENTRY_UNSAFE_NAME);
    if (entry.name.is_empty())
        return fault_ = ReadFault::corrupt(CORRUPT_ENTRY_NAME_EMPTY);
    if (entry.content_size < 0)
        return fault_ = ReadFault::corrupt(CORRUPT_ENTRY_SIZE_NEGATIVE);
    content_left_ = entry.content_size;
    content_read_ = 0;
    sum_ = 0;
    return fault_ = {};
}

int32_t EntryReader::read_content(const uint8_t** bytes, int32_t max)
{
    if (fault_)
        return 0;
    // Fields that ran past the end of the data area leave no room for any content.
    if (ran_out_) {
        // Decided before content_left_ is looked at, so an entry stating 0 bytes of content is
        // refused too.
        fault_ = ReadFault::corrupt(CORRUPT_ENTRY_TRUNCATED);
        return 0;
    }
    if (content_left_ == 0)
        return 0;
    int32_t got = stream_.next(bytes, max < content_left_ ? max : content_left_);
    if (got == 0) {
        fault_ = ReadFault::corrupt(CORRUPT_ENTRY_TRUNCATED);
        return 0;
    }
    if (summing_)
        add_to_sum(*bytes, got);
    content_left_ -= got;
    return got;
}

const ReadFault& EntryReader::finish(FileEntry& entry)
{
    const uint8_t* bytes = nullptr;
    while (read_content(&bytes, INT32_MAX) > 0) {
    }
    if (fault_)
        return fault_;
    EntryFieldReader fields(*this);
    visit_entry_tail(entry, fields);
    if ((flags_ & FLAG_CHECKSUMS) && content_sum() != entry.content_checksum)
        return fault_ = ReadFault::corrupt(CORRUPT_ENTRY_CHECKSUM);
    refused_field_ = Field::label;
    if (fields.too_long)
        return fault_ = ReadFault::corrupt(CORRUPT_ENTRY_UNSAFE_NAME);
    if (entry.type != ENTRY_NORMAL && entry.type != ENTRY_SHARED && entry.type != ENTRY_FONT &&
        entry.type != ENTRY_STARTUP)
        return fault_ = ReadFault::corrupt(CORRUPT_ENTRY_TYPE);
    if (entry_name_fault(entry.name.c_str(), entry.type) != NameFault::none) {
        refused_field_ = Field::name;
        return fault_ = ReadFault::corrupt(CORRUPT_ENTRY_UNSAFE_NAME);
    }
    if (entry_label_fault(entry.label.c_str(), entry.type, entry.attributes) != NameFault::none)
        return fault_ = ReadFault::corrupt(CORRUPT_ENTRY_UNSAFE_NAME);
    return fault_;
}

const ReadFault& EntryReader::read_entry(FileEntry& entry)
{
    if (read_head(entry))
        return fault_;
    return finish(entry);
}
