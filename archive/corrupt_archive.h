// The reason codes of an archive that cannot be trusted (archive/FORMAT.md); the
// setup program shows them in its corrupt-archive message.
#pragma once

enum CorruptArchiveCode {
    CORRUPT_NEGATIVE_CONTENT = 5,    // a content of negative length reaches the storing step
    CORRUPT_TRAILER = 10,            // trailer negative, or the file cannot be positioned there
    CORRUPT_MAGIC = 20,              // no archive magic at the archive offset
    CORRUPT_HEADER_SIZE = 22,        // header block size not positive or beyond the file, or a negative data size
    CORRUPT_HEADER_TEXT_TOO_LONG = 24, // a header name or text longer than the program holds
    CORRUPT_HEADER_CHECKSUM = 25,
    CORRUPT_STUB_UNREADABLE = 30,
    CORRUPT_STUB_CHECKSUM = 40,
    CORRUPT_DATA_UNREADABLE = 50,    // a piece of the data area cannot be read in full
    CORRUPT_DATA_NOT_COMPRESSED = 60,
    CORRUPT_ENTRY_NAME_EMPTY = 70,
    CORRUPT_ENTRY_SIZE_NEGATIVE = 80,
    CORRUPT_ENTRY_TRUNCATED = 90,
    CORRUPT_ENTRY_CHECKSUM = 100,
    CORRUPT_ENTRY_TYPE = 110,
    CORRUPT_ENTRY_UNSAFE_NAME = 120, // a name or label the installer may not use (archive/name_rules.h)
};
