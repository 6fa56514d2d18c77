// Storing the archive's files at their destinations: the installation
// directory, the shared directory and the Fonts folder.
#pragma once

#include "archive/file_entry.h"
#include "archive/read_fault.h"
#include "core32/buffer.h"
#include "core32/string.h"
#include "system/file_date.h"

struct InstallState;

// Runs the pre-installation batch, places Uninstall.EXE and stores every entry
// in archive order as the data area is read and decoded, collecting the shortcut
// requests, the shared files' names and the fonts for the registration. The
// archive has been checked (check_archive). Failures that stop the installation
// are fatal; the others go to problems.
void extract_and_store_files(InstallState& state);

// The bytes of a file to store, handed over in pieces: a block in memory, or
// an entry's content as the data area is decoded.
class FileContent {
public:
    // size bytes at bytes, to be dated date; both are kept by reference and
    // must outlive the content.
    FileContent(const uint8_t* bytes, int32_t size, const FileDate& date)
        : reader_(nullptr), bytes_(bytes), size_(size), date_(&date), fault_(&no_fault_)
    {
    }
    // The content of the entry whose head the reader has read; its date follows the content.
    FileContent(EntryReader& reader, FileEntry& entry) : reader_(&reader), entry_(&entry), fault_(nullptr) {}

    // The next piece, valid until the next call; 0 at the end of the content.
    int32_t next(const uint8_t** bytes);
    // The date to give the file, asked once all of its content is written; none
    // when the entry's end is faulty.
    const FileDate& date();
    // Reads the rest of the entry once; its fault, if any, stays. None for a
    // block in memory.
    const ReadFault& finish();

private:
    // Each constructor sets what its kind of content uses: the reader (null for
    // a block) and the entry, or the block; the date and the fault with it, or
    // once the entry is finished (the fault then is the reader's, which holds
    // until the next entry's head is read).
    EntryReader* reader_;
    FileEntry* entry_;
    const uint8_t* bytes_;
    int32_t size_;
    const FileDate* date_;
    const ReadFault* fault_; // null until the entry is finished
    static ReadFault no_fault_;
};

// true when the file at path may be written with a file of the given date:
// always unless the existing file is newer, which is then kept in automatic
// mode and asked about otherwise. kind is "font" or "shared".
bool ask_overwrite_newer(const char* path, const FileDate& date, const char* kind);

// Where store_file writes: into path itself (created or cut to nothing), or
// beside it first, the copy then taking path's place only once it is whole and
// dated. The second is for files kept by their date (fonts, shared files, the
// uninstaller): a copy without its date would pass for a newer one.
enum class Placing { in_place, beside_then_replace };

// Writes the content to path as its pieces come and gives it the content's
// date when that holds one. Every failure adds its line to problems; false
// when the file was not written, and a half-written file is deleted. A date
// that cannot be set still counts as written in place; beside, the copy is
// deleted and path stays as it was.
bool store_file(const char* path, FileContent& content, String& problems, Placing placing = Placing::in_place);

// store_file of size bytes in memory. A negative size is a corrupt archive.
bool store_file(const char* path, const uint8_t* content, int32_t size, const FileDate& date, String& problems,
                Placing placing = Placing::in_place);
