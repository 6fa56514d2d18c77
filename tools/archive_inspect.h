// Reading a built installer back for `list`, `verify` and `extract`, through the
// setup program's own reader (archive/). The reader returns what it found wrong;
// here each fault becomes a finding in the builder's words. The data area is
// read as a stream, so memory stays the same whatever the size of the product.
#pragma once

#include "archive/archive_header.h"
#include "archive/archive_layout.h"
#include "archive/file_entry.h"
#include "archive/pe_signature.h"
#include "archive/read_fault.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Inspection {
    std::string path;
    bool header_read = false;     // the header fields below are valid
    ArchiveHeader header;
    int32_t archive_offset = 0;
    SignatureFields signature;    // the fields of the program's PE header that signing sets
    bool is_signed = false;       // a certificate table ends the file; the trailer stands before it
    int32_t header_block_size = 0;
    bool header_compressed = false;
    uint32_t key = 0;
    std::vector<std::string> pieces;  // the files the data area is stored in
    int64_t data_bytes_read = 0;      // their data bytes together
    int32_t entries_read = 0;         // the entries that could be read, from the first on
    bool entries_complete = false;    // every entry could be read
    std::vector<std::string> failures; // what does not hold; empty when all is well
    std::vector<std::string> notes;    // what was not checked, and why
    // Where the pieces stand, for the second pass of for_each_entry; null when
    // the pieces were not found.
    std::unique_ptr<ArchiveLayout> layout;

    bool ok() const { return failures.empty(); }
};

// Reads FILE and the continuation files beside it, tests every checksum (the
// header's only when the archive carries FLAG_CHECKSUMS, since its key word is a
// checksum only then; the stub's and the entries' always, since they are always
// stored) and reads every entry once. The findings go into failures.
Inspection inspect_archive(const std::string& path);

// "Authenticode certificate table of N bytes at offset X" for a signed file.
std::string signature_description(const Inspection& inspection);

// The builder's words for a fault of the reader: "corrupt archive, error code 90
// (the data area ends inside the entry)", "malformed compressed data: ...".
std::string fault_text(const ReadFault& fault);

// One entry during for_each_entry. The fields in front of the content are read
// when the visitor receives it; the content is read in pieces; finish() reads
// the fields after the content.
class EntryVisit {
public:
    EntryVisit(EntryReader& reader, FileEntry& entry) : reader_(reader), entry_(entry) {}

    // Name, type, attributes and content size; after finish() also the stored
    // checksum, the date and the label.
    const FileEntry& entry() const { return entry_; }
    // The next piece of the content (valid until the next call), at most max
    // bytes; 0 once the content is read, or when the data area fails.
    int32_t read_content(const uint8_t** bytes, int32_t max);
    // Skips what is left of the content and reads the fields after it. False
    // when the entry cannot be read (fault()) or its content does not match its
    // checksum.
    bool finish();
    bool finished() const { return finished_; }
    bool content_matches() const { return matches_; }
    const ReadFault& fault() const { return fault_; }

private:
    EntryReader& reader_;
    FileEntry& entry_;
    bool finished_ = false;
    bool matches_ = false;
    ReadFault fault_;
};

// Receives the entries one at a time; index counts from 1. An entry the visitor
// has not finished is finished after it returns.
using EntryVisitor = std::function<void(int32_t index, EntryVisit& entry)>;

// Reads the data area again, from the files, and calls visit for each of the
// entries that inspect_archive could read, in order. Returns "" or what stopped
// the pass (the files changed since they were inspected).
std::string for_each_entry(const Inspection& inspection, const EntryVisitor& visit);
