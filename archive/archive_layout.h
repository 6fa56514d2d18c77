// The walk from the program file's end to the data area: the trailer, the
// preamble, the header block and the pieces the data area is stored in. The
// setup program and `quorvane list/verify/extract` both find an archive this
// way; each supplies its own files and says in its own words what went wrong.
#pragma once

#include "archive/archive_header.h"
#include "archive/read_fault.h"
#include "archive/trailer_place.h"
#include "core32/growing_block.h"
#include "core32/string.h"

#include <cstdint>

// One file the archive is read from: the program file or a continuation piece.
class ArchiveFile : public ProgramBytes {
public:
    // -1 when it cannot be had.
    virtual int64_t size() = 0;

protected:
    ~ArchiveFile() = default;
};

// The files of one archive. The caller owns them and decides what it takes to
// open a piece (the setup program asks for a disk until it is there).
class ArchiveFiles {
public:
    virtual ArchiveFile& program() = 0;
    // Continuation piece number disk (2, 3, ...) opened for reading; any piece
    // opened before may be closed by then. Null when it cannot be had.
    virtual ArchiveFile* open_piece(int disk) = 0;

protected:
    ~ArchiveFiles() = default;
};

// The file name of continuation piece number disk: "Disk2.QVN", ...
String continuation_name(int disk);

struct ArchiveLayout {
    TrailerPlace place;            // where the trailer stands; the signature fields
    int32_t archive_offset = 0;    // A, the stub's length
    int32_t header_block_size = 0; // H
    uint32_t key = 0;              // K
    bool header_compressed = false;
    ArchiveHeader header;
    int64_field first_piece_offset = 0; // A + 12 + H
    int64_field first_piece_size = 0;   // up to the trailer; may be 0
    int64_field stored_size = 0;        // the stored data area: all its pieces together

    // The length of continuation piece number disk (2 to last_disk()).
    int64_t piece_size(int disk) const;
    int last_disk() const { return 1 + static_cast<int>(static_cast<uint32_t>(continuation_sizes.size()) / sizeof(int64_t)); }
    GrowingBlock continuation_sizes; // int64 each, Disk2.QVN first
};

// Finds the trailer (in front of a signed file's certificate table), the
// preamble and the header, and decodes the header into layout. A bare program
// (trailer 0) is FaultKind::no_archive; the other faults are corrupt codes 10,
// 20, 22, 24, 25 and 120, or a header block that does not decode.
ReadFault read_archive_layout(ArchiveFile& program, ArchiveLayout& layout);

// Finds the pieces of the stored data area and their lengths, opening nothing
// but their sizes: the rest of the program file, then Disk2.QVN, Disk3.QVN, ...
// while the total is below data_size. Every continuation piece but the last is
// as long as the one before it, so a shorter one is the last: when the data area
// is still short after it, that piece was cut short (code 50). A program file
// without data bytes always leads to Disk2.QVN. Faults: piece_missing,
// piece_empty, code 50.
ReadFault find_pieces(ArchiveFiles& files, ArchiveLayout& layout);
