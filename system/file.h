// One Win32 file handle, read and written in whole blocks, with a stack of saved
// positions. Nothing here prints: every failure is a result (false, or -1 for a
// size or a position) and leaves the File open; callers compose the messages.
// Positions, sizes and lengths are 32-bit signed: files of 2 GiB or more are not
// supported.
#pragma once

#include "core32/buffer.h"
#include "core32/collections.h"
#include "core32/register_arguments.h"
#include "system/file_date.h"

#include <cstdint>

class File {
public:
    File() = default;
    // Closes the file.
    IN_REGISTERS ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing file; never creates one. Any open file is closed first,
    // so after a failure the File is closed even if it held a file before.
    // exclusive: no other handle may open the file while this one holds it.
    IN_REGISTERS bool open(const char* name, bool read, bool write, bool exclusive);
    IN_REGISTERS bool open_read(const char* name, bool exclusive);
    // Creates the file for reading and writing, or cuts an existing one to 0 bytes.
    IN_REGISTERS bool create(const char* name, bool exclusive);
    // As open_read (not exclusive), for a question (can it be read, how large
    // is it) rather than a use: the fault seam is not asked.
    IN_REGISTERS bool open_to_ask(const char* name);
    // Harmless on a closed File. Drops the saved positions.
    IN_REGISTERS void close();

    bool is_open() const { return handle_ != nullptr; }
    bool can_read() const { return can_read_; }
    bool can_write() const { return can_write_; }

    // Reading or writing 0 bytes succeeds, even on a closed File. A short read
    // (end of file) is false; the bytes that were read stay in buffer and the
    // position has moved past them.
    IN_REGISTERS bool read_block(void* buffer, int32_t n);
    // Reads at most n bytes and returns how many it read: fewer only at the end
    // of the file, 0 there. -1 when reading fails (or n < 0, or the File cannot
    // read); reading 0 bytes gives 0, even on a closed File.
    IN_REGISTERS int32_t read_up_to(void* buffer, int32_t n);
    IN_REGISTERS bool write_block(const void* data, int32_t n);
    // Reads n bytes at position; the current position is kept. false, reading
    // nothing, when position cannot be reached.
    IN_REGISTERS bool read_at(int32_t position, void* buffer, int32_t n);
    // Replaces out with the n bytes at position (out's cursor is not moved). A
    // range that does not lie wholly inside the file is refused without reading
    // and leaves out untouched; a failed read leaves out empty.
    IN_REGISTERS bool read_range(int32_t position, int32_t n, Buffer& out);

    // -1 when no file is open. The position is unchanged afterwards.
    IN_REGISTERS int32_t size();
    // -1 when no file is open or the position cannot be had.
    IN_REGISTERS int32_t tell();
    // A position beyond the end is accepted (a later read from there fails);
    // a negative one is refused.
    IN_REGISTERS bool seek(int32_t position);
    // As seek, counted from the end; offset is 0 or negative.
    IN_REGISTERS bool seek_from_end(int32_t offset);
    // Saves the current position (as tell gives it) and returns it.
    IN_REGISTERS int32_t push_position();
    // Returns to the position saved last and returns it. With nothing saved this
    // is an internal error.
    IN_REGISTERS int32_t pop_position();
    // Writes the system's buffers for this file to the disk.
    IN_REGISTERS bool flush();
    // Cuts the file to size bytes and leaves the position there.
    IN_REGISTERS bool cut_to(int32_t size);

    // The last-write time in local time. false, out untouched, when it cannot be had.
    IN_REGISTERS bool get_date(FileDate& out);
    // As get_date; the no-date value (all fields 0) when it fails.
    IN_REGISTERS FileDate date();
    // Sets only the last-write time, given in local time. false for a date that
    // does not exist (such as month 0) and when no file is open.
    IN_REGISTERS bool set_date(const FileDate& date);

private:
    // open and create in one: mode is a set of these.
    static constexpr unsigned OPEN_READ = 1;
    static constexpr unsigned OPEN_WRITE = 2;
    static constexpr unsigned OPEN_EXCLUSIVE = 4; // no other handle may open the file meanwhile
    static constexpr unsigned OPEN_CREATE = 8;    // created, or cut to 0 bytes
    static constexpr unsigned OPEN_TO_ASK = 16;   // a query: the fault seam is not asked
    IN_REGISTERS bool open_as(const char* name, unsigned mode);

    void* handle_ = nullptr; // 0 while closed; never the invalid-handle value
    Stack<int32_t> saved_positions_;
    bool can_read_ = false;
    bool can_write_ = false;
    bool wrote_ = false; // this handle has written since it was opened
};
