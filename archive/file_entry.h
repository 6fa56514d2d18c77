// One file of the archive's data area, read from the decoded stream: the fields
// in front of the content, the content in pieces, then the fields after it.
#pragma once

#include "archive/data_area_stream.h"
#include "archive/read_fault.h"
#include "core32/register_arguments.h"
#include "core32/string.h"
#include "system/file_date.h"

#include <cstdint>

struct FileEntry {
    String name;          // relative to the destination folder of its type
    uint32_t type = 0;    // ENTRY_*
    uint32_t attributes = 0;
    int32_t content_size = 0;
    uint32_t content_checksum = 0; // as stored
    FileDate date;        // month 0: leave the date alone
    String label;         // shortcut name (types 0, 5) or font display name (type 4)
};

// Reads the entries of a data area one after another. Reading past the end of
// the data area gives zeros and empty texts, as reading a short header does.
class EntryReader {
public:
    // With FLAG_CHECKSUMS in flags the content's checksum is tested (code 100);
    // with always_sum it is computed in any case (content_sum). (Called, not
    // inlined: a copy of it in each reading of the entries costs more.)
    IN_REGISTERS __attribute__((noinline)) EntryReader(DataAreaStream& stream, uint32_t flags, bool always_sum = false);

    // The name, type, attributes and content size. Faults: a name too long
    // (120), an empty name (70), a negative size (80).
    IN_REGISTERS const ReadFault& read_head(FileEntry& entry);
    // The next piece of the content (valid until the next call), at most max
    // bytes; 0 once the content is complete. A data area that ends first is code
    // 90 (fault()).
    IN_REGISTERS int32_t read_content(const uint8_t** bytes, int32_t max);
    // Skips what is left of the content and reads the fields after it. Faults:
    // 90, the checksum (100), a label too long (120), the type (110), a name or
    // label the installer may not use (120).
    IN_REGISTERS const ReadFault& finish(FileEntry& entry);
    // The whole entry, its content skipped. Each of the three returns fault(),
    // which holds until the next entry's head is read.
    IN_REGISTERS const ReadFault& read_entry(FileEntry& entry);

    // The checksum of the content read so far (with FLAG_CHECKSUMS or always_sum).
    IN_REGISTERS uint32_t content_sum() const;
    // After a code 120: "name" or "label", whichever broke a rule.
    const char* refused_field() const
    {
        return refused_field_ == Field::label ? "label" : refused_field_ == Field::name ? "name" : "";
    }
    const ReadFault& fault() const { return fault_; }

private:
    friend class EntryFieldReader;
    IN_REGISTERS void read_bytes(uint8_t* dest, int32_t n);
    IN_REGISTERS bool read_text(String& text);
    IN_REGISTERS void add_to_sum(const uint8_t* bytes, int32_t n);

    DataAreaStream& stream_;
    const uint32_t flags_;
    const bool summing_;
    bool ran_out_ = false; // a field of the head was read past the end of the data area
    int32_t content_left_ = 0;
    int32_t content_read_ = 0;
    uint32_t sum_ = 0;
    uint8_t partial_word_[4] = {0, 0, 0, 0};
    ReadFault fault_;
    // A small number, not a text: the setup program never asks for the text.
    enum class Field : uint8_t { none, name, label };
    Field refused_field_ = Field::none;
};
