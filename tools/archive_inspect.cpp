#include "tools/archive_inspect.h"

#include "archive/corrupt_archive.h"
#include "archive/data_area_stream.h"
#include "archive/header_reader.h"
#include "archive/name_rules.h"
#include "archive/record_fields.h"
#include "archive/stub_checksum.h"
#include "tools/disk_archive_files.h"
#include "tools/name_messages.h"

#include <algorithm>

namespace {

// The stub's checksum is computed over pieces of this size (whole words).
constexpr int32_t STUB_READ_SIZE = 1 << 20;
// Of a text that the reader refused as too long, this much is read again to show it.
constexpr size_t TEXT_START_KEPT = 2 * SHOWN_NAME_BYTES;

// Why the setup program gives a corrupt-archive code, where one code has one reason.
const char* corrupt_reason(int code)
{
    switch (code) {
    case CORRUPT_HEADER_TEXT_TOO_LONG: return "a name or text is longer than the setup program takes";
    case CORRUPT_HEADER_CHECKSUM: return "the decoded header does not match its checksum";
    case CORRUPT_DATA_UNREADABLE: return "a piece of the data area cannot be read in full, or has changed";
    case CORRUPT_DATA_NOT_COMPRESSED: return "the data area is not a compressed block";
    case CORRUPT_ENTRY_NAME_EMPTY: return "the name is empty";
    case CORRUPT_ENTRY_SIZE_NEGATIVE: return "the content size is negative";
    case CORRUPT_ENTRY_TRUNCATED: return "the data area ends inside the entry";
    case CORRUPT_ENTRY_TYPE: return "the type is none of normal, shared, font and startup";
    default: return nullptr;
    }
}

std::string code_text(int code)
{
    return "corrupt archive, error code " + std::to_string(code);
}

// "<what> (corrupt archive, error code N)": a finding that says itself what is wrong.
std::string corrupt(int code, const std::string& what)
{
    return what + " (" + code_text(code) + ")";
}

std::string disk_name(int disk)
{
    return continuation_name(disk).c_str();
}

// The length of stored piece number disk as the builder wrote it: the program
// file up to its trailer (the medium size when a disk follows), then the disks.
int64_t built_length(const ArchiveLayout& layout, int disk)
{
    return disk == 1 ? layout.place.end : layout.piece_size(disk);
}

// The data bytes of the pieces up to piece number last.
int64_t bytes_up_to(const ArchiveLayout& layout, int last)
{
    int64_t total = layout.first_piece_size;
    for (int disk = 2; disk <= last; ++disk)
        total += layout.piece_size(disk);
    return total;
}

// What find_pieces found wrong. The builder writes the program file and every
// disk at the medium size but the last, so while the data area is short the
// first disk that is shorter than the file before it was cut short, even where
// the setup program, which compares a disk only with the disk before it, goes
// on to ask for the next one.
std::string pieces_finding(const ReadFault& fault, const ArchiveLayout& layout, const std::string& path)
{
    const int64_t data_size = layout.header.data_size;
    for (int disk = 2; disk <= layout.last_disk(); ++disk) {
        if (layout.piece_size(disk) >= built_length(layout, disk - 1))
            continue;
        int64_t missing = data_size - bytes_up_to(layout, disk);
        std::string before = disk == 2 ? "the program file" : disk_name(disk - 1);
        std::string finding = "data area: " + disk_name(disk) + " is cut short: " + std::to_string(missing) +
                              " bytes are missing (it is shorter than " + before + ", so no disk follows it)";
        // The setup program goes on to ask for the next disk when it has not
        // compared this one with a disk before it.
        return fault.kind == FaultKind::corrupt
                   ? corrupt(fault.code(), finding)
                   : finding + "; the setup program goes on to " + disk_name(static_cast<int>(fault.a));
    }
    int64_t missing = data_size - bytes_up_to(layout, layout.last_disk());
    if (fault.kind == FaultKind::piece_missing)
        return "data area: " + disk_name(static_cast<int>(fault.a)) + " is missing beside " + path + " (" +
               std::to_string(missing) + " more bytes are needed)";
    if (fault.kind == FaultKind::piece_empty)
        return "data area: " + disk_name(static_cast<int>(fault.a)) + " is empty";
    return corrupt(fault.code(), "data area: " + disk_name(layout.last_disk() + 1) +
                                     " cannot be read, or is longer than a piece can be (" +
                                     std::to_string(INT32_MAX) + " bytes)");
}

// What read_archive_layout found wrong, in front of the header or in it.
std::string layout_finding(const ReadFault& fault, const ArchiveLayout& layout, const std::string& path)
{
    const int64_t header_start = int64_t(layout.archive_offset) + ARCHIVE_PREAMBLE_SIZE;
    switch (fault.code()) {
    case CORRUPT_TRAILER: return corrupt(CORRUPT_TRAILER, "the trailer is negative");
    case CORRUPT_MAGIC: return corrupt(CORRUPT_MAGIC, "no archive magic at the offset the trailer gives");
    case CORRUPT_HEADER_SIZE:
        if (layout.header_block_size <= 0)
            return corrupt(CORRUPT_HEADER_SIZE, "the header block size is not positive");
        if (layout.header_block_size > layout.place.end - 4 - header_start)
            return corrupt(CORRUPT_HEADER_SIZE, "the header block runs past the end of the file");
        return "header: " + code_text(CORRUPT_HEADER_SIZE) + " (the data size is negative)";
    case CORRUPT_ENTRY_UNSAFE_NAME: {
        // The header holds every field; the start-menu folder is the one name it joins to a folder.
        std::string folder = layout.header.product_start_menu.c_str();
        NameFault rule = folder_name_fault(folder.c_str());
        return "header: " + corrupt(CORRUPT_ENTRY_UNSAFE_NAME, name_fault_message("the start-menu folder", folder, rule));
    }
    default: break;
    }
    if (fault.kind == FaultKind::no_archive)
        return layout.place.end < 4 ? path + " is too short to be a setup program"
                                    : path + " holds no archive: it is a bare setup program (trailer 0)";
    return "header: " + fault_text(fault);
}

bool stub_matches(ArchiveFile& program, const ArchiveLayout& layout, bool& readable)
{
    StubChecksum checksum(layout.place.signature);
    std::vector<uint8_t> piece(static_cast<size_t>(std::min(layout.archive_offset, STUB_READ_SIZE)));
    readable = true;
    for (int32_t done = 0; done < layout.archive_offset;) {
        int32_t count = std::min(layout.archive_offset - done, STUB_READ_SIZE);
        if (!program.read_at(done, piece.data(), count)) {
            readable = false;
            return false;
        }
        checksum.clear_and_add(piece.data(), count);
        done += count;
    }
    return checksum.matches(layout.header.stub_checksum);
}

// The bytes of an entry's tail in front of its label.
class LabelOffset {
public:
    void word(uint32_t&) { add(4); }
    void int32(int32_t&) { add(4); }
    void date(FileDate&) { add(6 * 4); } // six int32
    void name(String&) { reached = true; }
    int32_t bytes = 0;
    bool reached = false;

private:
    void add(int32_t n)
    {
        if (!reached)
            bytes += n;
    }
};

// A text of the data area at position, read again from the files: its first
// TEXT_START_KEPT bytes and its whole length. The reader does not keep a text
// that is too long, and the finding shows its start.
std::string text_start_at(const std::string& path, const ArchiveLayout& layout, int64_t position, size_t& length)
{
    DiskArchiveFiles files(path);
    DataAreaStream stream(files, layout);
    std::string start;
    length = 0;
    const uint8_t* bytes = nullptr;
    while (stream.position() < position && stream.next(&bytes, static_cast<int32_t>(std::min<int64_t>(
                                                                   position - stream.position(), 1 << 20))) > 0) {
    }
    for (int32_t got; (got = stream.next(&bytes, 1 << 16)) > 0;) {
        const uint8_t* end = std::find(bytes, bytes + got, 0);
        size_t count = static_cast<size_t>(end - bytes);
        if (start.size() < TEXT_START_KEPT)
            start.append(reinterpret_cast<const char*>(bytes), std::min(count, TEXT_START_KEPT - start.size()));
        length += count;
        if (end != bytes + got)
            break;
    }
    return start;
}

// Where an entry that the reader refused stands in the data area.
struct RefusedEntry {
    int32_t index = 0;
    FileEntry entry;
    int64_t start = 0;    // its first byte
    int64_t head_end = 0; // the first byte of its content; 0 when the head was refused
    const char* field = "";
};

std::string entry_prefix(int32_t index, const std::string& quoted)
{
    return "entry " + std::to_string(index) + " " + quoted + ": ";
}

// The finding for an entry refused with code 120: which field breaks which rule.
std::string unsafe_entry_finding(const std::string& path, const ArchiveLayout& layout, const RefusedEntry& refused)
{
    const FileEntry& entry = refused.entry;
    std::string name = entry.name.c_str();
    size_t name_length = name.size();
    std::string what;
    if (refused.head_end == 0) {
        // Only a name too long to keep stops the head with this code.
        name = text_start_at(path, layout, refused.start, name_length);
        what = name_fault_message("the name", name, name_length, NameFault::too_long);
    } else if (std::string(refused.field) == "name") {
        what = name_fault_message("the name", name, entry_name_fault(name.c_str(), entry.type));
    } else if (entry.label.is_empty()) {
        FileEntry tail;
        LabelOffset offset;
        visit_entry_tail(tail, offset);
        size_t label_length = 0;
        int64_t label_start = refused.head_end + entry.content_size + offset.bytes;
        std::string label = text_start_at(path, layout, label_start, label_length);
        what = name_fault_message("the label", label, label_length, NameFault::too_long);
    } else {
        std::string label = entry.label.c_str();
        what = name_fault_message("the label", label, entry_label_fault(label.c_str(), entry.type, entry.attributes));
    }
    return entry_prefix(refused.index, quoted_name(name, name_length)) + corrupt(CORRUPT_ENTRY_UNSAFE_NAME, what);
}

// Reads every entry once: the reader's own checks, and the content checksums
// compared here, so that every bad entry is named. The first fault of an entry
// stops the entries; the rest of the data area is still read, since a fault of
// the data area itself explains the entry's.
void check_entries(ArchiveFiles& files, Inspection& result)
{
    const ArchiveLayout& layout = *result.layout;
    DataAreaStream stream(files, layout);
    EntryReader reader(stream, result.header.flags & ~FLAG_CHECKSUMS, true /*always_sum*/);
    RefusedEntry refused;
    ReadFault fault;
    NameClashes names; // as the setup program's check: no path both a file and a folder
    bool clash = false;
    for (int32_t index = 1; index <= result.header.file_count && !fault && !clash; ++index) {
        refused = RefusedEntry{index, FileEntry(), stream.position(), 0, ""};
        fault = reader.read_head(refused.entry);
        if (fault)
            break;
        refused.head_end = stream.position();
        fault = reader.finish(refused.entry);
        if (fault)
            break;
        if (reader.content_sum() != refused.entry.content_checksum)
            result.failures.push_back(corrupt(CORRUPT_ENTRY_CHECKSUM,
                                              entry_prefix(index, quoted_name(refused.entry.name.c_str())) +
                                                  "the content does not match its checksum"));
        ++result.entries_read;
        clash = !names.add(refused.entry.name.c_str(), refused.entry.type);
        if (clash)
            result.failures.push_back(entry_prefix(index, quoted_name(refused.entry.name.c_str())) +
                                      corrupt(CORRUPT_ENTRY_UNSAFE_NAME,
                                              "the name is a folder of an earlier entry, or one of its folders "
                                              "an earlier entry's file (the setup program refuses it)"));
    }
    result.entries_complete = !fault && !clash;
    refused.field = reader.refused_field();
    stream.drain();
    if (stream.fault()) {
        result.failures.push_back("data area: " + fault_text(stream.fault()));
        return;
    }
    if (fault.code() == CORRUPT_ENTRY_UNSAFE_NAME)
        result.failures.push_back(unsafe_entry_finding(result.path, layout, refused));
    else if (fault)
        result.failures.push_back(entry_prefix(refused.index, quoted_name(refused.entry.name.c_str())) +
                                  fault_text(fault));
}

void inspect(Inspection& result)
{
    const std::string& path = result.path;
    DiskArchiveFiles files(path);
    if (!files.is_open()) {
        result.failures.push_back("cannot read " + path + ": " + files.problem());
        return;
    }
    auto layout = std::make_unique<ArchiveLayout>();
    ReadFault fault = read_archive_layout(files.program(), *layout);
    result.signature = layout->place.signature;
    result.is_signed = layout->place.is_signed;
    if (result.is_signed)
        result.notes.push_back("signed: " + signature_description(result) +
                               "; the signature itself is not checked (osslsigncode verify or signtool verify does)");
    result.archive_offset = layout->archive_offset;
    result.header_block_size = layout->header_block_size;
    result.key = layout->key;
    if (fault) {
        result.failures.push_back(layout_finding(fault, *layout, path));
        return;
    }
    result.header = layout->header;
    result.header_compressed = layout->header_compressed;
    result.header_read = true;
    if (!(result.header.flags & FLAG_CHECKSUMS))
        result.notes.push_back("header checksum not tested: the archive was built without checksums");

    bool readable = true;
    if (!stub_matches(files.program(), *layout, readable))
        result.failures.push_back(readable ? corrupt(CORRUPT_STUB_CHECKSUM, "stub: the program in front of the "
                                                                             "archive does not match its checksum")
                                           : "stub: cannot read " + path);
    if (!readable)
        return;

    fault = find_pieces(files, *layout);
    if (fault) {
        result.failures.push_back(pieces_finding(fault, *layout, path));
        return;
    }
    result.pieces = {path};
    for (int disk = 2; disk <= layout->last_disk(); ++disk)
        result.pieces.push_back(files.piece_path(disk));
    result.data_bytes_read = layout->stored_size;
    if (layout->stored_size != result.header.data_size) {
        result.failures.push_back("data area: " + std::to_string(layout->stored_size) +
                                  " bytes were read, the header gives " + std::to_string(result.header.data_size));
        return;
    }
    result.layout = std::move(layout);
    check_entries(files, result);
}

} // namespace

std::string fault_text(const ReadFault& fault)
{
    switch (fault.kind) {
    case FaultKind::corrupt: {
        const char* reason = corrupt_reason(fault.code());
        return code_text(fault.code()) + (reason ? std::string(" (") + reason + ")" : "");
    }
    case FaultKind::bad_distance:
        return "malformed compressed data: a copy reaches " + std::to_string(fault.b) + " bytes back after " +
               std::to_string(fault.a) + " decoded bytes (decompress error 1)";
    case FaultKind::past_the_end:
        return "malformed compressed data: a token runs to byte " + std::to_string(fault.a) + " of a block of " +
               std::to_string(fault.b) + " bytes (decompress error 2)";
    case FaultKind::too_large: return "the block decodes to more than the reader holds in memory";
    case FaultKind::no_archive: return "no archive: a bare setup program (trailer 0)";
    case FaultKind::piece_missing: return disk_name(static_cast<int>(fault.a)) + " is missing";
    case FaultKind::piece_empty: return disk_name(static_cast<int>(fault.a)) + " is empty";
    case FaultKind::none: break;
    }
    return "no fault";
}

Inspection inspect_archive(const std::string& path)
{
    Inspection result;
    result.path = path;
    inspect(result);
    return result;
}

std::string signature_description(const Inspection& inspection)
{
    return "Authenticode certificate table of " + std::to_string(inspection.signature.table_size) +
           " bytes at offset " + std::to_string(inspection.signature.table_offset);
}

int32_t EntryVisit::read_content(const uint8_t** bytes, int32_t max)
{
    return finished_ ? 0 : reader_.read_content(bytes, max);
}

bool EntryVisit::finish()
{
    if (!finished_) {
        finished_ = true;
        fault_ = reader_.finish(entry_);
        matches_ = !fault_ && reader_.content_sum() == entry_.content_checksum;
    }
    return matches_;
}

std::string for_each_entry(const Inspection& inspection, const EntryVisitor& visit)
{
    if (!inspection.layout || inspection.entries_read == 0)
        return "";
    DiskArchiveFiles files(inspection.path);
    if (!files.is_open())
        return "cannot read " + inspection.path;
    DataAreaStream stream(files, *inspection.layout);
    EntryReader reader(stream, inspection.header.flags & ~FLAG_CHECKSUMS, true /*always_sum*/);
    for (int32_t index = 1; index <= inspection.entries_read; ++index) {
        FileEntry entry;
        ReadFault fault = reader.read_head(entry);
        EntryVisit entry_visit(reader, entry);
        if (!fault) {
            visit(index, entry_visit);
            entry_visit.finish();
            fault = entry_visit.fault();
        }
        // These entries were read once already: a fault now means the files changed.
        if (stream.fault())
            return "data area: " + fault_text(stream.fault());
        if (fault)
            return entry_prefix(index, quoted_name(entry.name.c_str())) + fault_text(fault);
    }
    return "";
}
