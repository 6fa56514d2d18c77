// The archive's readers driven over one input of bytes, the same way by the
// fuzz targets (tests/fuzz/*_fuzz.cpp, under clang's sanitizers) and by the
// replay of their corpora in every test run (tests/portable/archive_corpus_test.cpp,
// natively and under Wine). Each run ends in an Outcome: the reader's fault (or
// none) and, when a promise of the reader did not hold, what broke. A crash, a
// hang or a read past a buffer is never an outcome: the sanitizers and the test
// runner's time limit catch those.
//
// The input forms (archive/FORMAT.md for the bytes inside them):
// - installer: a whole program file (stub, archive, trailer), read as the
//   setup program reads it: the layout, the stub's checksum, the pieces (none
//   but the program file), the check of the data area and a second reading of
//   every entry's content in pieces.
// - data area: byte 0: bit 0 FLAG_COMPRESSED, bit 1 FLAG_CHECKSUMS, bits 2-7 the
//   file count; byte 1: 0 for the whole area in the program file, else the
//   program file holds byte 1 - 1 bytes and continuation pieces of byte 2 + 1
//   bytes each hold the rest; byte 3: the size of the pieces the content is read
//   in, minus 1; then the data area as decoded from its scramble (the run XORs
//   it with its length's low byte when it is compressed).
// - pieces: bytes 0-3 data_size (i32); byte 4 the program file's data bytes;
//   byte 5: bits 0-2 the count of continuation files, bit 3 FLAG_COMPRESSED,
//   bit 4 FLAG_CHECKSUMS, bits 5-7 the number of the continuation file (1 =
//   Disk2.QVN) whose size is another one when the data area is read; then per
//   continuation file a u16 size (0xFFFF: cannot be opened, 0xFFFE: size -1,
//   0xFFFD: 2^31 bytes, 0xFFFC: 2^31 - 1 bytes, neither readable; any other: its low
//   10 bits); a byte, the
//   file count; the rest fills the pieces' bytes in turn.
#pragma once

#include "archive/archive_header.h"
#include "archive/archive_layout.h"
#include "archive/data_area_check.h"
#include "archive/data_area_stream.h"
#include "archive/corrupt_archive.h"
#include "archive/file_entry.h"
#include "archive/name_rules.h"
#include "archive/stub_checksum.h"
#include "core32/buffer.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace archive_inputs {

using Bytes = std::vector<uint8_t>;

// The name a corpus file of this outcome starts with: "ok", "corrupt-120",
// "past-the-end", "bad-distance", "too-large", "no-archive", "piece-missing",
// "piece-empty".
inline std::string outcome_name(const ReadFault& fault)
{
    switch (fault.kind) {
    case FaultKind::none:
        return "ok";
    case FaultKind::corrupt:
        return "corrupt-" + std::to_string(fault.a);
    case FaultKind::bad_distance:
        return "bad-distance";
    case FaultKind::past_the_end:
        return "past-the-end";
    case FaultKind::too_large:
        return "too-large";
    case FaultKind::no_archive:
        return "no-archive";
    case FaultKind::piece_missing:
        return "piece-missing";
    case FaultKind::piece_empty:
        return "piece-empty";
    }
    return "unknown-" + std::to_string(static_cast<int>(fault.kind));
}

inline bool same_fault(const ReadFault& a, const ReadFault& b)
{
    return a.kind == b.kind && a.a == b.a && a.b == b.b && a.c == b.c;
}

// One file, as long as it says: its bytes are held in an exact-size block (a
// read past them is one the address sanitizer sees); a size beyond them is a
// file whose further bytes cannot be read.
class InputFile final : public ArchiveFile {
public:
    InputFile(Bytes bytes, int64_t size) : bytes_(std::move(bytes)), size_(size) {}
    int64_t size() override { return size_; }
    bool read_at(int64_t position, void* dest, int32_t n) override
    {
        if (position < 0 || n < 0 || position + n > static_cast<int64_t>(bytes_.size()) || position + n > size_)
            return false;
        if (n > 0)
            std::memcpy(dest, bytes_.data() + position, static_cast<size_t>(n));
        return true;
    }

private:
    Bytes bytes_;
    int64_t size_;
};

// A program file and its continuation files, files[0] the program file. One
// continuation file (changed, 2 = Disk2.QVN) may have another size from its
// second opening on, as a disk swapped between the walk and the reading.
class InputFiles final : public ArchiveFiles {
public:
    void add(Bytes bytes, int64_t size) { files_.emplace_back(new InputFile(std::move(bytes), size)); }
    void add(Bytes bytes)
    {
        int64_t size = static_cast<int64_t>(bytes.size());
        add(std::move(bytes), size);
    }
    // Continuation file number disk cannot be opened.
    void add_missing() { files_.emplace_back(); }
    void change_on_second_opening(int disk) { changed_ = disk; }

    ArchiveFile& program() override { return *files_[0]; }
    ArchiveFile* open_piece(int disk) override
    {
        if (disk < 2 || static_cast<size_t>(disk) > files_.size())
            return nullptr;
        InputFile* file = files_[disk - 1].get();
        if (disk == changed_ && file && ++openings_ > 1) {
            changed_file_.reset(new InputFile(Bytes(), file->size() + 1));
            return changed_file_.get();
        }
        return file;
    }

private:
    std::vector<std::unique_ptr<InputFile>> files_;
    int changed_ = 0;
    int openings_ = 0;
    std::unique_ptr<InputFile> changed_file_;
};

// What one entry held, as read.
struct EntryRead {
    FileEntry entry;
    Bytes content;
};

struct Outcome {
    ReadFault fault;
    std::string broken;           // a promise of the reader that did not hold; empty when all held
    std::vector<EntryRead> entries; // after a run that read the contents: every entry, in order
};

// Is fault one that a reader of this stage may give?
inline bool known_fault(const ReadFault& fault)
{
    switch (fault.kind) {
    case FaultKind::none:
    case FaultKind::bad_distance:
    case FaultKind::past_the_end:
    case FaultKind::too_large:
    case FaultKind::no_archive:
    case FaultKind::piece_missing:
    case FaultKind::piece_empty:
        return true;
    case FaultKind::corrupt:
        switch (fault.a) {
        case 10: case 20: case 22: case 24: case 25: case 40: case 50: case 60:
        case 70: case 80: case 90: case 100: case 110: case 120:
            return true;
        default:
            return false;
        }
    }
    return false;
}

class EntriesSeen final : public EntrySeen {
public:
    void seen(const FileEntry& entry) override { entries.push_back(entry); }
    std::vector<FileEntry> entries;
};

inline bool same_entry(const FileEntry& a, const FileEntry& b)
{
    return a.name == b.name && a.type == b.type && a.attributes == b.attributes &&
           a.content_size == b.content_size && a.content_checksum == b.content_checksum &&
           std::memcmp(&a.date, &b.date, sizeof a.date) == 0 && a.label == b.label;
}

// The data area read twice, as the setup program reads it: the check of every
// entry (check_data_area), then each entry again with its content in pieces of
// at most chunk bytes. The two readings must find the same fault and the same
// entries; without a fault the contents are in outcome.entries.
inline void read_data_area_twice(ArchiveFiles& files, const ArchiveLayout& layout, StreamBuffers* buffers,
                                 int32_t chunk, Outcome& outcome)
{
    EntriesSeen seen;
    outcome.fault = check_data_area(files, layout, &seen, buffers);
    if (!known_fault(outcome.fault)) {
        outcome.broken = "check_data_area gave an unknown fault: " + outcome_name(outcome.fault);
        return;
    }

    DataAreaStream stream(files, layout, buffers);
    EntryReader reader(stream, layout.header.flags);
    NameClashes names;
    ReadFault entry_fault;
    for (int32_t i = 0; i < layout.header.file_count && !entry_fault; ++i) {
        EntryRead read;
        if ((entry_fault = reader.read_head(read.entry)))
            break;
        const uint8_t* bytes = nullptr;
        for (int32_t n; (n = reader.read_content(&bytes, chunk)) > 0;) {
            if (n > chunk) {
                outcome.broken = "read_content gave more than it was asked for";
                return;
            }
            read.content.insert(read.content.end(), bytes, bytes + n);
        }
        if ((entry_fault = reader.finish(read.entry)))
            break;
        if (!names.add(read.entry.name.c_str(), read.entry.type)) {
            entry_fault = ReadFault::corrupt(CORRUPT_ENTRY_UNSAFE_NAME);
            break;
        }
        if (static_cast<int64_t>(read.content.size()) != read.entry.content_size) {
            outcome.broken = "an entry's content is not as long as its size";
            return;
        }
        if (layout.header.flags & FLAG_CHECKSUMS) {
            uint32_t sum = block_checksum(read.content.data(), static_cast<int32_t>(read.content.size()));
            if (sum != read.entry.content_checksum) {
                outcome.broken = "a content passed a checksum that it does not have";
                return;
            }
        }
        if (static_cast<size_t>(i) >= seen.entries.size() || !same_entry(seen.entries[i], read.entry)) {
            outcome.broken = "the second reading found another entry than the check";
            return;
        }
        outcome.entries.push_back(read);
    }
    stream.drain();
    ReadFault second = stream.fault() ? stream.fault() : entry_fault;
    if (!same_fault(second, outcome.fault)) {
        outcome.broken = "the second reading ended in " + outcome_name(second) + ", the check in " +
                         outcome_name(outcome.fault);
        return;
    }
    const int32_t count = layout.header.file_count > 0 ? layout.header.file_count : 0; // a negative count reads none
    if (outcome.fault.ok() && outcome.entries.size() != static_cast<size_t>(count))
        outcome.broken = "the second reading read fewer entries than the check";
    if (!outcome.fault.ok())
        outcome.entries.clear();
}

// A whole installer: the program file and its continuation files as files, read
// as the setup program reads them (installer/setup_archive.cpp): the layout, the
// stub's checksum (with FLAG_UNINSTALLABLE and FLAG_CHECKSUMS), the pieces, the
// check of the data area and the second reading.
inline Outcome read_installer(InputFiles& files, StreamBuffers* buffers, int32_t chunk = 4096)
{
    Outcome outcome;
    ArchiveLayout layout;
    outcome.fault = read_archive_layout(files.program(), layout);
    if (!known_fault(outcome.fault)) {
        outcome.broken = "read_archive_layout gave an unknown fault: " + outcome_name(outcome.fault);
        return outcome;
    }
    if (outcome.fault)
        return outcome;
    const int64_t file_size = files.program().size();
    if (layout.archive_offset <= 0 || layout.header_block_size <= 0 || layout.header.data_size < 0 ||
        layout.place.end > file_size || layout.first_piece_offset != layout.archive_offset + 12 + layout.header_block_size ||
        layout.first_piece_size < 0 ||
        (layout.first_piece_size > 0 && layout.first_piece_offset + layout.first_piece_size != layout.place.end - 4)) {
        outcome.broken = "read_archive_layout accepted a layout that does not fit its file";
        return outcome;
    }

    const uint32_t flags = layout.header.flags;
    if ((flags & FLAG_UNINSTALLABLE) && (flags & FLAG_CHECKSUMS)) {
        Bytes stub(static_cast<size_t>(layout.archive_offset));
        if (!files.program().read_at(0, stub.data(), layout.archive_offset)) {
            outcome.broken = "the stub in front of an accepted archive cannot be read";
            return outcome;
        }
        StubChecksum checksum(layout.place.signature);
        checksum.clear_and_add(stub.data(), static_cast<int32_t>(stub.size()));
        if (!checksum.matches(layout.header.stub_checksum)) {
            outcome.fault = ReadFault::corrupt(40);
            return outcome;
        }
    }

    outcome.fault = find_pieces(files, layout);
    if (!known_fault(outcome.fault)) {
        outcome.broken = "find_pieces gave an unknown fault: " + outcome_name(outcome.fault);
        return outcome;
    }
    if (outcome.fault)
        return outcome;
    read_data_area_twice(files, layout, buffers, chunk, outcome);
    return outcome;
}

// The input form "installer": one program file.
inline Outcome run_installer(const uint8_t* data, size_t size, StreamBuffers* buffers)
{
    InputFiles files;
    files.add(Bytes(data, data + size));
    int32_t chunk = size > 0 ? 1 + data[size - 1] % 64 : 1;
    return read_installer(files, buffers, chunk);
}

// The input form "data area".
inline Outcome run_data_area(const uint8_t* data, size_t size, StreamBuffers* buffers)
{
    Outcome outcome;
    if (size < 4)
        return outcome;
    const uint8_t control = data[0], first_code = data[1], piece_code = data[2];
    const int32_t chunk = 1 + data[3];
    Bytes area(data + 4, data + size);
    const int64_t n = static_cast<int64_t>(area.size());

    ArchiveLayout layout;
    layout.header.flags = (control & 1 ? FLAG_COMPRESSED : 0) | (control & 2 ? FLAG_CHECKSUMS : 0);
    layout.header.file_count = control >> 2;
    layout.header.data_size = static_cast<int32_t>(n);
    layout.stored_size = n;
    if (layout.header.flags & FLAG_COMPRESSED)
        for (uint8_t& b : area)
            b ^= static_cast<uint8_t>(n & 0xFF);

    const int64_t first = first_code == 0 ? n : (first_code - 1 < n ? first_code - 1 : n);
    InputFiles files;
    files.add(Bytes(area.begin(), area.begin() + first));
    layout.first_piece_offset = 0;
    layout.first_piece_size = first;
    for (int64_t at = first; at < n; at += piece_code + 1) {
        int64_t piece = n - at < piece_code + 1 ? n - at : piece_code + 1;
        files.add(Bytes(area.begin() + at, area.begin() + at + piece));
        layout.continuation_sizes.append(&piece, sizeof piece);
    }
    read_data_area_twice(files, layout, buffers, chunk, outcome);
    return outcome;
}

// The input form "pieces".
inline Outcome run_pieces(const uint8_t* data, size_t size, StreamBuffers* buffers)
{
    Outcome outcome;
    if (size < 6)
        return outcome;
    size_t at = 0;
    int32_t data_size = 0;
    std::memcpy(&data_size, data, 4);
    const int64_t first = data[4];
    const uint8_t control = data[5];
    at = 6;
    const int count = control & 7;
    std::vector<int32_t> codes;
    for (int i = 0; i < count && at + 2 <= size; ++i, at += 2)
        codes.push_back(data[at] | data[at + 1] << 8);
    const int32_t file_count = at < size ? data[at++] : 0;
    const Bytes payload(data + at, data + size);
    size_t taken = 0;
    auto fill = [&](int64_t n) {
        Bytes bytes(static_cast<size_t>(n));
        for (uint8_t& b : bytes)
            b = payload.empty() ? 0 : payload[taken++ % payload.size()];
        return bytes;
    };

    ArchiveLayout layout;
    layout.header.flags = (control & 8 ? FLAG_COMPRESSED : 0) | (control & 16 ? FLAG_CHECKSUMS : 0);
    layout.header.file_count = file_count;
    layout.header.data_size = data_size;
    layout.first_piece_offset = 0;
    layout.first_piece_size = first;
    InputFiles files;
    files.add(fill(first));
    std::vector<int64_t> sizes;
    for (int32_t code : codes) {
        if (code == 0xFFFF)
            files.add_missing();
        else if (code == 0xFFFE)
            files.add(Bytes(), -1);
        else if (code == 0xFFFD)
            files.add(Bytes(), int64_t(1) << 31);
        else if (code == 0xFFFC)
            files.add(Bytes(), INT32_MAX);
        else
            files.add(fill(code & 0x3FF));
    }
    files.change_on_second_opening(1 + (control >> 5));

    outcome.fault = find_pieces(files, layout);
    if (outcome.fault.kind != FaultKind::none && outcome.fault.kind != FaultKind::piece_missing &&
        outcome.fault.kind != FaultKind::piece_empty && outcome.fault.code() != 50) {
        outcome.broken = "find_pieces gave an unknown fault: " + outcome_name(outcome.fault);
        return outcome;
    }
    if (outcome.fault)
        return outcome;
    int64_t total = layout.first_piece_size;
    for (int disk = 2; disk <= layout.last_disk(); ++disk) {
        int64_t piece = layout.piece_size(disk);
        if (piece <= 0 || piece > INT32_MAX) {
            outcome.broken = "find_pieces took a piece of an impossible size";
            return outcome;
        }
        total += piece;
    }
    if (total != layout.stored_size || layout.stored_size < data_size || layout.stored_size <= 0) {
        outcome.broken = "find_pieces found pieces that do not make up the data area";
        return outcome;
    }
    read_data_area_twice(files, layout, buffers, 1 + data[4] % 32, outcome);
    return outcome;
}

} // namespace archive_inputs
