// Reading a built installer back for `list`, `verify` and `extract`. The bytes are
// decoded by the setup program's own reader (archive/): its fatal endings become
// findings here, so a damaged archive gives a message and an exit status instead
// of a frame that waits for a key.
#pragma once

#include "archive/archive_header.h"
#include "archive/file_entry.h"
#include "archive/pe_signature.h"
#include "core32/buffer.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

struct Inspection {
    bool header_read = false;     // the header fields below are valid
    ArchiveHeader header;
    int32_t archive_offset = 0;
    SignatureFields signature;    // the fields of the program's PE header that signing sets
    bool is_signed = false;       // a certificate table ends the file; the trailer stands before it
    int32_t header_block_size = 0;
    bool header_compressed = false;
    uint32_t key = 0;
    std::vector<std::string> pieces;  // the files the data area came from
    int64_t data_bytes_read = 0;
    // The decoded data area. Entries are read from it where they stand; nothing
    // of their content is copied.
    Buffer data_area;
    int32_t entries_read = 0;         // the entries that could be read, from the first on
    bool entries_complete = false;    // every entry could be read
    std::vector<std::string> failures; // what does not hold; empty when all is well
    std::vector<std::string> notes;    // what was not checked, and why

    bool ok() const { return failures.empty(); }
};

// Reads FILE and the continuation files beside it, tests every checksum (the
// header's only when the archive carries FLAG_CHECKSUMS, since its key word is a
// checksum only then; the stub's and the entries' always, since they are always
// stored) and reads every entry once. Never throws for a bad archive: the
// findings go into failures. Every size the archive claims is held against the
// sizes of the files before memory is taken for it.
Inspection inspect_archive(const std::string& path);

// Receives the entries one at a time; index counts from 1. The entry's content
// points into inspection.data_area.
using EntryVisitor = std::function<void(int32_t index, const FileEntry& entry)>;

// "Authenticode certificate table of N bytes at offset X" for a signed file.
std::string signature_description(const Inspection& inspection);

// Calls visit for each of the entries that inspect_archive could read, in order.
void for_each_entry(Inspection& inspection, const EntryVisitor& visit);

// "corrupt archive, error code 90" for the reader's corrupt-archive message;
// other fatal messages are returned unchanged, on one line.
std::string describe_fatal_message(const std::string& message);

// The reader's fatal endings throw this while a ThrowingReader lives.
struct ReaderFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ThrowingReader {
public:
    ThrowingReader();
    ~ThrowingReader();
    ThrowingReader(const ThrowingReader&) = delete;
    ThrowingReader& operator=(const ThrowingReader&) = delete;
};
