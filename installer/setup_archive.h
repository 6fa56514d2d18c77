// The archive appended to the running program: its files as the setup program
// opens them (asking for a continuation disk until it is there), and the steps
// that read it. Every fault ends the run with its message (installer/archive_faults.h).
#pragma once

#include "archive/archive_layout.h"
#include "core32/buffer.h"
#include "system/file.h"

struct InstallState;

// One file opened through File (whose positions are 32-bit).
class OpenedFile : public ArchiveFile {
public:
    File file;
    int64_t size() override { return file.size(); }
    bool read_at(int64_t position, void* dest, int32_t n) override
    {
        return position >= 0 && position <= INT32_MAX && file.read_at(static_cast<int32_t>(position), dest, n);
    }
};

// The program file and the continuation piece open at the moment.
class SetupArchiveFiles : public ArchiveFiles {
public:
    ArchiveFile& program() override { return program_; }
    // Asks for the disk until the piece opens; Escape there aborts the run.
    ArchiveFile* open_piece(int disk) override;
    // Opens the program's own file, not exclusively.
    bool open_program(const char* path) { return program_.file.open_read(path, false /*exclusive*/); }
    void close_piece() { piece_.file.close(); }
    void close()
    {
        program_.file.close();
        piece_.file.close();
    }

private:
    OpenedFile program_;
    OpenedFile piece_;
};

// Where the continuation piece of the given number is looked for: beside the program.
String piece_path(int disk);

// Opens own_path and reads the archive's header (taking the product name when
// none was given, and automatic mode when the header asks for it).
void open_archive(InstallState& state);

// Checks everything the installation will take from the archive before anything
// is made on the machine: the stub (with FLAG_UNINSTALLABLE; kept in state.stub
// for the uninstaller), every piece of the data area, its decoding and every
// entry with its rules and checksum.
void check_archive(InstallState& state);

// Reads into stub the bare program in front of the archive (corrupt codes 30
// and 40), with the PE header fields that signing sets cleared.
void read_stub(InstallState& state);
