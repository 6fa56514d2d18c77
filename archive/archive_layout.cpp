/*
 * Works from the end of the program file back to its archive, then measures the files that hold
 * the rest of the data area. read_archive_layout must succeed first, because find_pieces starts
 * from the data_size and first_piece_size it leaves in the layout. The lengths gathered here are
 * checked again when DataAreaStream reopens each piece.
 */
#include "archive/archive_layout.h"

#include "archive/corrupt_archive.h"
#include "archive/header_reader.h"
#include "archive/little_endian.h"
#include "core32/string.h"

#include <cstring>

namespace {

// A word that cannot be read in full counts as 0.
int32_t word_at(ArchiveFile& file, int64_t position)
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (!file.read_at(position, bytes, 4))
        return 0;
    return static_cast<int32_t>(u32_at(bytes));
}

} // namespace

String continuation_name(int disk)
{
    return format_string("Disk%d.QVN", disk);
}

int64_t ArchiveLayout::piece_size(int disk) const
{
    int64_t size = 0;
    // Disk 2 is at byte 0 and disk 3 at byte 8; the copy avoids reading an int64 through a char
    // pointer.
    std::memcpy(&size, continuation_sizes.text() + (disk - 2) * static_cast<int32_t>(sizeof size), sizeof size);
    return size;
}

ReadFault read_archive_layout(ArchiveFile& program, ArchiveLayout& layout)
{
    int64_t file_size = program.size();
    layout.place = find_trailer(program, file_size < 0 ? 0 : file_size);
    int64_t end = layout.place.end;
    // A trailer that cannot be read also comes out as 0, so it is reported as no archive, not as a
    // corrupt one.
    int32_t trailer = end >= 4 ? word_at(program, end - 4) : 0;
    layout.archive_offset = trailer;
    if (trailer == 0)
        return ReadFault::numbered(FaultKind::no_archive);
    if (trailer < 0)
        return ReadFault::corrupt(CORRUPT_TRAILER);

    // An offset beyond the file reads as 0, which fails this comparison too.
    if (static_cast<uint32_t>(word_at(program, trailer)) != ARCHIVE_MAGIC)
        return ReadFault::corrupt(CORRUPT_MAGIC);
    int32_t header_size = word_at(program, int64_t(trailer) + 4);
    layout.header_block_size = header_size;
    layout.key = static_cast<uint32_t>(word_at(program, int64_t(trailer) + 8));
    int64_t header_start = int64_t(trailer) + ARCHIVE_PREAMBLE_SIZE;
    // A header block that ends before its stated size is as bad as a wrong size,
    // and is found out before the block is allocated.
    if (header_size <= 0 || header_size > end - header_start)
        return ReadFault::corrupt(CORRUPT_HEADER_SIZE);
    Buffer block(header_size);
    if (!program.read_at(header_start, block.data(), header_size))
        return ReadFault::corrupt(CORRUPT_HEADER_SIZE);
    layout.first_piece_offset = header_start + header_size;
    // With end 1000, archive offset 600 and a header block of 100, the data starts at 712 and has
    // 284 bytes. A header block reaching up to end gives -4, hence the clamp to 0.
    int64_t first = end - 4 - layout.first_piece_offset;
    layout.first_piece_size = first > 0 ? first : 0;
    return read_header(block, layout.key, layout.header, &layout.header_compressed);
}

ReadFault find_pieces(ArchiveFiles& files, ArchiveLayout& layout)
{
    layout.continuation_sizes.clear();
    const int64_t data_size = layout.header.data_size;
    int64_t remaining = layout.first_piece_size;
    int64_t total = 0;
    int64_t previous = 0; // the continuation piece before, 0 for none
    for (int disk = 1;;) {
        if (remaining > 0) {
            total += remaining;
            if (total >= data_size)
                break;
            // For data_size 1000 and pieces of 300, 400 and 300, the total is reached before this
            // test, so a shorter last piece passes. A third piece of 200 leaves 900 and fails
            // here. The program file's share is never compared.
            if (disk > 2 && remaining < previous)
                return ReadFault::corrupt(CORRUPT_DATA_UNREADABLE);
            if (disk > 1)
                previous = remaining;
        }
        ++disk;
        ArchiveFile* piece = files.open_piece(disk);
        if (!piece)
            return ReadFault::numbered(FaultKind::piece_missing, disk);
        remaining = piece->size();
        if (remaining == 0)
            return ReadFault::numbered(FaultKind::piece_empty, disk);
        // What a File cannot read is as unreadable as a piece that is cut short.
        if (remaining < 0 || remaining > INT32_MAX)
            return ReadFault::corrupt(CORRUPT_DATA_UNREADABLE);
        layout.continuation_sizes.append(&remaining, sizeof remaining);
    }
    // The last piece counts in full, even beyond data_size. DataAreaStream takes its descrambling
    // key from the low byte of this sum, so it must be exact.
    layout.stored_size = total;
    return {};
}
