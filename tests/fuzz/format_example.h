// The records of the worked example of archive/FORMAT.md (section 10), for the
// seeds of the fuzz corpora and the byte sweep: a stub of 8 bytes, flags
// FLAG_COMPRESSED | FLAG_CHECKSUMS, product "Hi", two entries, the header not
// compressed. tests/native/builder_format_example_test.cpp holds the bytes the
// writer makes of them against the document.
#pragma once

#include "archive/archive_header.h"
#include "tools/archive_writer.h"

#include <vector>

namespace format_example {

inline Bytes stub()
{
    return Bytes{'M', 'Z', 'Q', 'V', 0, 0, 0, 0};
}

inline HeaderRecord header()
{
    HeaderRecord header;
    header.flags = FLAG_COMPRESSED | FLAG_CHECKSUMS;
    header.archive_date = FileDate{2024, 1, 2, 3, 4, 5};
    header.product_name = "Hi";
    return header;
}

inline std::vector<EntryRecord> entries()
{
    EntryRecord first;
    first.name = "a.txt";
    const char* hello = "hello hello hello";
    first.content = Bytes(hello, hello + 17);
    first.date = FileDate{2024, 1, 2, 3, 4, 5};
    EntryRecord second;
    second.name = "b\\c.txt";
    second.attributes = ATTR_DESKTOP_SHORTCUT;
    second.content = Bytes(10, '-');
    second.label = "C";
    return {first, second};
}

inline WriteOptions options()
{
    WriteOptions options;
    options.compress_header = false;
    return options;
}

} // namespace format_example
