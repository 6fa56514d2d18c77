/*
 * Checks File on real files in a scratch folder, against what the system itself reports. The
 * fixture's helpers write and read content through handles of their own, so a mistake in File
 * cannot be hidden by the same mistake in the check. A typical test prepares a file, opens it
 * through File and compares results, position and bytes, closing File first where the content is
 * read back. Dates that are set are also compared with the stored UTC time. Popping from an empty
 * position stack ends the process, so that test runs itself again as a child and reads its output.
 */
#include "system/file.h"

#include "core32/buffer.h"
#include "captured_run.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <regex>
#include <string>

namespace {

// Each test works in a fresh folder below the system's temporary directory and
// removes it with everything in it afterwards.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = create_scratch_folder("qv_file_test");
        ASSERT_FALSE(folder_.empty());
    }

    void TearDown() override
    {
        // TearDown runs even when SetUp failed its assertion, and then there is no folder to
        // remove.
        if (!folder_.empty())
            raw_remove_tree(folder_);
    }

    std::string path(const std::string& name) const { return folder_ + "\\" + name; }

    // Writes the file directly through the system, not through File.
    void write_file(const std::string& name, const std::string& bytes)
    {
        // Share mode 0 makes this fail while another handle holds the file, so files are prepared
        // before File opens them. An existing file is replaced.
        HANDLE handle = CreateFileA(path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        // A failed ASSERT leaves this helper but not the test that called it; the test goes on and
        // fails at its own open.
        ASSERT_NE(INVALID_HANDLE_VALUE, handle) << name;
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                              nullptr));
        ASSERT_EQ(bytes.size(), written);
        // The handle must be gone before a test opens the file, above all for an exclusive open.
        CloseHandle(handle);
    }

    // The whole content, read directly through the system while other handles
    // may hold the file.
    std::string read_file(const std::string& name) { return raw_file_text(path(name)); }

    bool exists(const std::string& name) const
    {
        // A folder of that name would count as existing too.
        return GetFileAttributesA(path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    static std::string bytes_0_to(int n)
    {
        std::string bytes;
        // Each byte equals its own position, so the value read tells where a read began. With n =
        // 250 the last byte is 249; beyond 256 the values would repeat. From 128 on they need an
        // unsigned char to compare as numbers.
        for (int i = 0; i < n; ++i)
            bytes += static_cast<char>(i);
        return bytes;
    }

    std::string folder_;
};

std::string buffer_text(Buffer& buffer)
{
    // The length comes from the buffer, so zero bytes inside the content are kept.
    return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

void fill_buffer(Buffer& buffer, const std::string& bytes)
{
    // The buffer must have its full size before the copy, as memcpy does not grow it.
    buffer.resize(static_cast<int32_t>(bytes.size()));
    std::memcpy(buffer.data(), bytes.data(), bytes.size());
}

// --- closed File -------------------------------------------------------------

TEST_F(FileTest, ClosedFileRefusesEverythingButEmptyTransfers)
{
    File file;
    char byte = 'x';
    EXPECT_TRUE(file.read_block(&byte, 0));
    EXPECT_TRUE(file.write_block(&byte, 0));
    // A length of 0 succeeds before the pointer or the open state matters.
    EXPECT_TRUE(file.read_block(nullptr, 0));
    EXPECT_FALSE(file.read_block(&byte, 1));
    EXPECT_FALSE(file.write_block(&byte, 1));
    // The refused read must not touch the caller's byte.
    EXPECT_EQ('x', byte);

    EXPECT_FALSE(file.is_open());
    // -1 marks the failure because 0 is a valid size and a valid position.
    EXPECT_EQ(-1, file.size());
    EXPECT_EQ(-1, file.tell());
    EXPECT_FALSE(file.seek(0));
    EXPECT_FALSE(file.seek_from_end(0));
    EXPECT_FALSE(file.flush());

    Buffer out;
    fill_buffer(out, "keep");
    // Unlike an empty read_block, an empty range is refused on a closed file, and out is left
    // alone.
    EXPECT_FALSE(file.read_range(0, 0, out));
    EXPECT_EQ("keep", buffer_text(out));

    file.close(); // harmless when closed
    EXPECT_FALSE(file.is_open());
}

TEST_F(FileTest, DatesOfClosedFile)
{
    File file;
    // The fields run year, month, day, hour, minute, second.
    FileDate out{1999, 2, 10, 9, 5, 7};
    EXPECT_FALSE(file.get_date(out));
    EXPECT_EQ(1999, out.year); // left as it was
    EXPECT_EQ(10, out.day);

    // date() has no result to report failure with, so it gives a date of zeros, while get_date
    // returns false and leaves its argument unchanged.
    FileDate none = file.date();
    EXPECT_EQ(0, none.month);
    EXPECT_EQ(0, none.year);
    EXPECT_EQ(0, none.second);

    EXPECT_FALSE(file.set_date(FileDate{2001, 5, 6, 7, 8, 9}));
}

// --- opening, creating, sharing --------------------------------------------

TEST_F(FileTest, OpenOfMissingFileFailsAndClosesThePreviousFile)
{
    write_file("present.bin", "abc");
    File file;
    ASSERT_TRUE(file.open_read(path("present.bin").c_str(), false));
    EXPECT_TRUE(file.is_open());
    EXPECT_TRUE(file.can_read());
    EXPECT_FALSE(file.can_write());

    // The arguments after the name are read, write and exclusive. A failed open leaves the object
    // closed, not still attached to present.bin.
    EXPECT_FALSE(file.open(path("missing.bin").c_str(), true, true, false));
    EXPECT_FALSE(file.is_open());
    EXPECT_FALSE(file.can_read());
    EXPECT_FALSE(file.can_write());
    EXPECT_EQ(-1, file.tell());
    EXPECT_FALSE(exists("missing.bin")) << "open must never create the file";

    // The earlier handle is really gone: nobody holds present.bin any more.
    File other;
    // The first File is still alive here, so the exclusive open can succeed only if the failed
    // open released the handle, not the destructor.
    EXPECT_TRUE(other.open(path("present.bin").c_str(), true, true, true /*exclusive*/));
}

TEST_F(FileTest, OpenGrantsTheRequestedAccessOnly)
{
    write_file("data.bin", "0123456789");
    char block[4] = {};

    File file;
    ASSERT_TRUE(file.open(path("data.bin").c_str(), false /*read*/, true /*write*/, false));
    EXPECT_FALSE(file.can_read());
    EXPECT_TRUE(file.can_write());
    EXPECT_FALSE(file.read_block(block, 4));
    // The refused read must not move the position, or the write below would not land at the start
    // of the file.
    EXPECT_EQ(0, file.tell());
    EXPECT_TRUE(file.write_block("AB", 2));
    file.close();
    EXPECT_EQ("AB23456789", read_file("data.bin"));

    ASSERT_TRUE(file.open(path("data.bin").c_str(), true, true, false));
    EXPECT_TRUE(file.can_read());
    EXPECT_TRUE(file.can_write());
    // Writing two bytes at 8 replaces "89", which gives AB234567YZ together with the earlier AB.
    ASSERT_TRUE(file.seek(8));
    EXPECT_TRUE(file.write_block("YZ", 2));
    ASSERT_TRUE(file.seek(0));
    EXPECT_TRUE(file.read_block(block, 4));
    EXPECT_EQ(0, std::memcmp(block, "AB23", 4));
    file.close();
    EXPECT_EQ("AB234567YZ", read_file("data.bin"));
}

TEST_F(FileTest, WriteOnFileOpenedForReadingFailsAndWritesNothing)
{
    write_file("data.bin", "0123456789");
    File file;
    ASSERT_TRUE(file.open_read(path("data.bin").c_str(), false));
    EXPECT_FALSE(file.write_block("XYZ", 3));
    // Position and size are both checked, so a partial write would show before the content is read
    // back.
    EXPECT_EQ(0, file.tell());
    EXPECT_EQ(10, file.size());
    file.close();
    EXPECT_EQ("0123456789", read_file("data.bin"));
}

TEST_F(FileTest, CreateCutsAnExistingFileToNothing)
{
    write_file("ten.bin", "0123456789");
    File file;
    ASSERT_TRUE(file.create(path("ten.bin").c_str(), true));
    EXPECT_TRUE(file.can_read());
    EXPECT_TRUE(file.can_write());
    // The cut happens at the create itself, not at the first write or at the close.
    EXPECT_EQ(0, file.size());
    file.close();
    EXPECT_EQ("", read_file("ten.bin"));
}

TEST_F(FileTest, CreateMakesANewFileThatReadsBack)
{
    File file;
    ASSERT_TRUE(file.create(path("new.bin").c_str(), false));
    EXPECT_TRUE(file.write_block("hello", 5));
    EXPECT_EQ(5, file.tell());
    EXPECT_EQ(5, file.size());
    // The write left the position at 5, where a read would find nothing.
    ASSERT_TRUE(file.seek(0));
    char block[5] = {};
    EXPECT_TRUE(file.read_block(block, 5));
    EXPECT_EQ(0, std::memcmp(block, "hello", 5));
    EXPECT_TRUE(file.flush());
    // The file was created without exclusive sharing; an exclusive one would keep this second
    // handle out.
    EXPECT_EQ("hello", read_file("new.bin")); // visible to others while still open
}

TEST_F(FileTest, ExclusiveCreateFailsWhileAnotherHandleHoldsTheFile)
{
    write_file("held.bin", "precious");
    File holder;
    // The holder shares the file, so it is the exclusive request below that causes the refusal.
    ASSERT_TRUE(holder.open_read(path("held.bin").c_str(), false));

    File file;
    EXPECT_FALSE(file.create(path("held.bin").c_str(), true /*exclusive*/));
    EXPECT_FALSE(file.is_open());
    EXPECT_FALSE(file.can_write());
    // An open that cut the file before checking the sharing would have lost this content.
    EXPECT_EQ("precious", read_file("held.bin")) << "the failed create must not cut the file";

    // Without exclusive sharing both handles may hold it.
    EXPECT_TRUE(file.open_read(path("held.bin").c_str(), false));
}

TEST_F(FileTest, ExclusiveOpenKeepsOthersOut)
{
    write_file("held.bin", "abc");
    File holder;
    ASSERT_TRUE(holder.open_read(path("held.bin").c_str(), true /*exclusive*/));
    File file;
    // These two requests are not exclusive themselves: the holder's refusal to share decides.
    EXPECT_FALSE(file.open_read(path("held.bin").c_str(), false));
    EXPECT_FALSE(file.create(path("held.bin").c_str(), false));
    holder.close();
    EXPECT_TRUE(file.open_read(path("held.bin").c_str(), false));
    EXPECT_EQ(3, file.size());
}

TEST_F(FileTest, NullNameFails)
{
    write_file("a.bin", "a");
    File file;
    // Starting from an open file shows that a null name also closes the previous one, as a missing
    // file does.
    ASSERT_TRUE(file.open_read(path("a.bin").c_str(), false));
    EXPECT_FALSE(file.open(nullptr, true, false, false));
    EXPECT_FALSE(file.is_open());
    EXPECT_FALSE(file.create(nullptr, false));
    EXPECT_FALSE(file.is_open());
}

TEST_F(FileTest, DestroyingTheFileClosesItsHandle)
{
    write_file("a.bin", "a");
    {
        // The inner block ends the object's life without a call to close, so the second exclusive
        // open depends on the destructor.
        File file;
        ASSERT_TRUE(file.open_read(path("a.bin").c_str(), true /*exclusive*/));
    }
    File other;
    EXPECT_TRUE(other.open_read(path("a.bin").c_str(), true /*exclusive*/));
}

// --- reading -------------------------------------------------------------------

TEST_F(FileTest, ReadBlockRefusesBadArguments)
{
    write_file("data.bin", "0123456789");
    File file;
    ASSERT_TRUE(file.open_read(path("data.bin").c_str(), false));
    // The dashes would show any byte that a refused read had written.
    char block[4] = {'-', '-', '-', '-'};
    EXPECT_FALSE(file.read_block(block, -1));
    EXPECT_FALSE(file.read_block(nullptr, 4));
    EXPECT_FALSE(file.write_block(nullptr, 4));
    EXPECT_EQ(0, file.tell());
    EXPECT_EQ(0, std::memcmp(block, "----", 4));
}

TEST_F(FileTest, ShortReadFailsWithThePositionAtTheEnd)
{
    write_file("data.bin", "0123456789");
    File file;
    ASSERT_TRUE(file.open_read(path("data.bin").c_str(), false));
    ASSERT_TRUE(file.seek(5));
    char block[8];
    std::memset(block, '-', sizeof block);
    // From position 5 of 10 bytes, 8 are wanted and 5 are there. The call fails, yet the 5 bytes
    // are delivered and the position moves to 10, so a caller must not take failure to mean that
    // nothing was read.
    EXPECT_FALSE(file.read_block(block, 8));
    EXPECT_EQ(0, std::memcmp(block, "56789", 5)) << "the bytes read stay in the buffer";
    EXPECT_EQ(10, file.tell());

    EXPECT_FALSE(file.read_block(block, 1)); // at the end
    EXPECT_EQ(10, file.tell());
}

TEST_F(FileTest, ReadRangeMustLieWhollyInsideTheFile)
{
    write_file("data.bin", "0123456789");
    File file;
    ASSERT_TRUE(file.open_read(path("data.bin").c_str(), false));
    // A position other than 0 makes it visible that read_range puts it back.
    ASSERT_TRUE(file.seek(3));

    Buffer out;
    // 4 + 6 = 10 is the size, so the end of a range may equal the end of the file.
    ASSERT_TRUE(file.read_range(4, 6, out)); // exactly to the end
    EXPECT_EQ("456789", buffer_text(out));
    EXPECT_EQ(3, file.tell());

    struct Refused {
        int32_t position;
        int32_t n;
    };
    // In 32 bits 1 + INT32_MAX would wrap to a negative end, which is below the size and would
    // pass a plain comparison. An empty range at 11 is refused, while one at 10 is accepted
    // further down.
    const Refused refused[] = {
        {4, 7},             // one byte beyond the end
        {11, 0},            // starts beyond the end
        {-1, 2},            // negative position
        {0, -1},            // negative length
        {1, INT32_MAX},     // the end does not fit 32 bits
        {INT32_MAX, 1},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(std::to_string(r.position) + ", " + std::to_string(r.n));
        EXPECT_FALSE(file.read_range(r.position, r.n, out));
        EXPECT_EQ("456789", buffer_text(out)) << "out keeps its content";
        EXPECT_EQ(3, file.tell());
    }

    ASSERT_TRUE(file.read_range(0, 10, out));
    EXPECT_EQ("0123456789", buffer_text(out));
    ASSERT_TRUE(file.read_range(10, 0, out)); // an empty range at the end
    EXPECT_EQ(0, out.size());
}

TEST_F(FileTest, ReadRangeThatFailsToReadLeavesTheBufferEmpty)
{
    write_file("data.bin", "0123456789");
    File file;
    ASSERT_TRUE(file.open(path("data.bin").c_str(), false /*read*/, true /*write*/, false));
    Buffer out;
    fill_buffer(out, "old content");
    // The range 0 to 4 lies inside the file, so the check passes and the read itself fails on the
    // write-only handle. By then the old content is gone: a refused range keeps out, a failed read
    // empties it.
    EXPECT_FALSE(file.read_range(0, 4, out));
    EXPECT_EQ(0, out.size());
    EXPECT_EQ(nullptr, out.data());
    EXPECT_EQ(0, file.tell());
}

TEST_F(FileTest, ReadAtKeepsThePosition)
{
    write_file("data.bin", bytes_0_to(250));
    File file;
    ASSERT_TRUE(file.open_read(path("data.bin").c_str(), false));
    ASSERT_TRUE(file.seek(100));
    unsigned char block[4] = {};
    // The bytes equal their positions, so 200 to 203 prove the place of the read, and the position
    // returns to 100.
    EXPECT_TRUE(file.read_at(200, block, 4));
    EXPECT_EQ(200, block[0]);
    EXPECT_EQ(203, block[3]);
    EXPECT_EQ(100, file.tell());

    // Of positions 248 to 251 the file has just 248 and 249. Two bytes arrive, the result is
    // false, and the position is still restored.
    EXPECT_FALSE(file.read_at(248, block, 4)); // short
    EXPECT_EQ(248, block[0]);
    EXPECT_EQ(249, block[1]);
    EXPECT_EQ(100, file.tell());
}

TEST_F(FileTest, ReadAtAnUnreachablePositionReadsNothing)
{
    write_file("data.bin", bytes_0_to(250));
    File file;
    ASSERT_TRUE(file.open_read(path("data.bin").c_str(), false));
    ASSERT_TRUE(file.seek(100));
    unsigned char block[4] = {7, 7, 7, 7};
    // The seek fails; reading from position 100 instead would be a false success.
    EXPECT_FALSE(file.read_at(-8, block, 4));
    // The 7 put there beforehand would have become 100 if the read had gone ahead at the old
    // position.
    EXPECT_EQ(7, block[0]);
    EXPECT_EQ(100, file.tell());
}

// --- positions -------------------------------------------------------------------

TEST_F(FileTest, SizeLeavesThePositionWhereItWas)
{
    write_file("data.bin", bytes_0_to(250));
    File file;
    ASSERT_TRUE(file.open_read(path("data.bin").c_str(), false));
    ASSERT_TRUE(file.seek(100));
    EXPECT_EQ(250, file.size());
    EXPECT_EQ(100, file.tell());
    unsigned char byte = 0;
    // A real read shows that the system's file pointer is back at 100, not merely the number that
    // tell reports.
    ASSERT_TRUE(file.read_block(&byte, 1));
    EXPECT_EQ(100, byte);
}

TEST_F(FileTest, SeekBeyondTheEndIsAcceptedButNegativeIsNot)
{
    write_file("data.bin", "0123456789");
    File file;
    ASSERT_TRUE(file.open_read(path("data.bin").c_str(), false));
    ASSERT_TRUE(file.seek(4));
    EXPECT_FALSE(file.seek(-1));
    EXPECT_EQ(4, file.tell());

    // Moving past the end succeeds and does not lengthen the file: a read there fails and the size
    // stays 10.
    EXPECT_TRUE(file.seek(1000));
    EXPECT_EQ(1000, file.tell());
    char byte = 0;
    EXPECT_FALSE(file.read_block(&byte, 1));
    EXPECT_EQ(10, file.size());
}

TEST_F(FileTest, SeekFromEnd)
{
    write_file("data.bin", "0123456789");
    File file;
    ASSERT_TRUE(file.open_read(path("data.bin").c_str(), false));
    // The offset is added to the size: 10 - 4 = 6, which leaves exactly the four bytes read below.
    ASSERT_TRUE(file.seek_from_end(-4));
    EXPECT_EQ(6, file.tell());
    char block[4] = {};
    EXPECT_TRUE(file.read_block(block, 4));
    EXPECT_EQ(0, std::memcmp(block, "6789", 4));

    ASSERT_TRUE(file.seek(2));
    // 10 - 11 = -1 lies before the start, so the call fails and the position stays at 2.
    EXPECT_FALSE(file.seek_from_end(-11)); // before the start
    EXPECT_EQ(2, file.tell());
    EXPECT_TRUE(file.seek_from_end(0));
    EXPECT_EQ(10, file.tell());
}

TEST_F(FileTest, SavedPositionsAreLastInFirstOut)
{
    write_file("data.bin", "0123456789");
    File file;
    ASSERT_TRUE(file.open_read(path("data.bin").c_str(), false));
    ASSERT_TRUE(file.seek(3));
    // push_position returns the position it saves and does not move.
    EXPECT_EQ(3, file.push_position());
    ASSERT_TRUE(file.seek(7));
    EXPECT_EQ(7, file.push_position());
    ASSERT_TRUE(file.seek(9));
    // The pop moves back to the newest saved position, 7, from wherever the file stands, and
    // returns it; the next pop gives 3.
    EXPECT_EQ(7, file.pop_position());
    EXPECT_EQ(7, file.tell());
    ASSERT_TRUE(file.seek(0));
    EXPECT_EQ(3, file.pop_position());
    EXPECT_EQ(3, file.tell());
}

// --- dates -------------------------------------------------------------------------

// The file's last-write time as the system stores it (UTC), through a handle
// of its own.
ULONGLONG stored_write_time(const std::string& path)
{
    // Write sharing is needed because the File under test still has this file open for writing;
    // without it this open would fail.
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // gtest's ASSERT macros work only in functions that return void, so the check is an EXPECT
    // followed by an explicit return.
    EXPECT_NE(INVALID_HANDLE_VALUE, handle) << path;
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    FILETIME utc{};
    EXPECT_TRUE(GetFileTime(handle, nullptr, nullptr, &utc));
    CloseHandle(handle);
    // The two 32-bit halves become one count of 100-nanosecond ticks.
    return (ULONGLONG(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
}

// That time in local calendar fields, converted as the system does it.
SYSTEMTIME local_calendar(ULONGLONG stored)
{
    // The low half comes first in FILETIME, and the cast to DWORD keeps just those 32 bits.
    FILETIME utc{DWORD(stored), DWORD(stored >> 32)};
    FILETIME local{};
    SYSTEMTIME calendar{};
    EXPECT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_TRUE(FileTimeToSystemTime(&local, &calendar));
    return calendar;
}

// The UTC time of a local date, computed from the zone's present offset
// (the one that the local file-time conversions apply), not through them.
ULONGLONG expected_utc(const FileDate& local)
{
    SYSTEMTIME calendar{};
    calendar.wYear = WORD(local.year);
    calendar.wMonth = WORD(local.month);
    calendar.wDay = WORD(local.day);
    calendar.wHour = WORD(local.hour);
    calendar.wMinute = WORD(local.minute);
    calendar.wSecond = WORD(local.second);
    FILETIME as_utc{};
    // The local fields are converted as if they were UTC; the zone's offset is added afterwards.
    EXPECT_TRUE(SystemTimeToFileTime(&calendar, &as_utc));
    TIME_ZONE_INFORMATION zone{};
    DWORD kind = GetTimeZoneInformation(&zone);
    // The bias is UTC minus local time in minutes. A zone 5:30 ahead of UTC has -330, so 12:00
    // local becomes 06:30 UTC. The offset in force now is used even for a date in the other half
    // of the year.
    LONG bias_minutes = zone.Bias + (kind == TIME_ZONE_ID_DAYLIGHT  ? zone.DaylightBias
                                     : kind == TIME_ZONE_ID_STANDARD ? zone.StandardBias
                                                                     : 0);
    const LONGLONG ticks_per_minute = 60LL * 10000000LL;
    ULONGLONG ticks = (ULONGLONG(as_utc.dwHighDateTime) << 32) | as_utc.dwLowDateTime;
    // A negative bias wraps in the unsigned addition and still gives the right smaller tick count.
    return ticks + bias_minutes * ticks_per_minute;
}

void expect_same_date(const FileDate& expected, const FileDate& actual)
{
    EXPECT_STREQ(expected.to_text().c_str(), actual.to_text().c_str());
    // Neither date being less than the other means that less_than treats them as equal, which the
    // text alone would not show.
    EXPECT_FALSE(expected.less_than(actual));
    EXPECT_FALSE(actual.less_than(expected));
}

TEST_F(FileTest, SetDateRoundTripsInLocalTime)
{
    // The dates include midnight, the last second of a day, a leap day and both winter and summer,
    // so a seasonal offset applied on one side only would show.
    const FileDate dates[] = {
        {1999, 2, 10, 9, 5, 7},
        {2000, 1, 1, 0, 0, 0},
        {2021, 7, 15, 23, 59, 59},
        {2024, 2, 29, 12, 30, 0},
    };
    File file;
    ASSERT_TRUE(file.create(path("dated.bin").c_str(), false));
    ASSERT_TRUE(file.write_block("content", 7));
    for (const FileDate& wanted : dates) {
        SCOPED_TRACE(wanted.to_text().c_str());
        ASSERT_TRUE(file.set_date(wanted));

        FileDate got;
        ASSERT_TRUE(file.get_date(got));
        expect_same_date(wanted, got);
        expect_same_date(wanted, file.date());

        // Independently of File: the stored UTC time and its local reading.
        ULONGLONG stored = stored_write_time(path("dated.bin"));
        // Reading back through File alone would miss an error made the same way in setting and
        // getting, so the stored value is compared with one computed apart.
        EXPECT_EQ(expected_utc(wanted), stored);
        SYSTEMTIME system = local_calendar(stored);
        EXPECT_EQ(wanted.year, system.wYear);
        EXPECT_EQ(wanted.month, system.wMonth);
        EXPECT_EQ(wanted.day, system.wDay);
        EXPECT_EQ(wanted.hour, system.wHour);
        EXPECT_EQ(wanted.minute, system.wMinute);
        EXPECT_EQ(wanted.second, system.wSecond);
    }
    file.close();
    // Stamping the file four times must leave its bytes alone.
    EXPECT_EQ("content", read_file("dated.bin"));
}

TEST_F(FileTest, DateIsStampedThroughAWriteOnlyHandleAndKept)
{
    // As a stored file is stamped: created and written, then reopened for
    // writing only and dated; the write before must not overwrite the date.
    const FileDate wanted{2003, 11, 30, 14, 15, 16};
    File file;
    ASSERT_TRUE(file.create(path("stored.bin").c_str(), true));
    ASSERT_TRUE(file.write_block("payload", 7));
    // The file was created exclusively, so this open works only because File closes its previous
    // handle first. That close also puts the write before the stamp.
    ASSERT_TRUE(file.open(path("stored.bin").c_str(), false /*read*/, true /*write*/, false));
    ASSERT_TRUE(file.set_date(wanted));
    file.close();

    ASSERT_TRUE(file.open_read(path("stored.bin").c_str(), false));
    // The date is read after closing and reopening, so a close that set the write time anew would
    // be noticed.
    expect_same_date(wanted, file.date());
    EXPECT_EQ(7, file.size());
}

TEST_F(FileTest, SetDateRefusesDatesThatDoNotExist)
{
    const FileDate original{2010, 4, 5, 6, 7, 8};
    File file;
    ASSERT_TRUE(file.create(path("dated.bin").c_str(), true));
    // A valid date goes in first, so that a refused one which still changed the file can be
    // detected.
    ASSERT_TRUE(file.set_date(original));

    // The system's calendar fields have 16 bits: 2010 + 65536 = 67546 would be cut to 2010, and 6
    // - 65536 to 6. The ranges must therefore be checked before the fields are narrowed.
    const FileDate bad[] = {
        {2010, 0, 5, 6, 7, 8},        // month 0: no date
        {2010, 13, 5, 6, 7, 8},
        {2010, 4, 0, 6, 7, 8},        // day 0
        {2011, 2, 29, 6, 7, 8},       // not a leap year
        {2010, 4, 31, 6, 7, 8},       // April has 30 days
        {2010, 4, 5, 24, 0, 0},
        {2010, 4, 5, 6, 60, 0},
        {2010, 4, 5, 6, 7, 60},
        {-1, 4, 5, 6, 7, 8},
        {2010 + 65536, 4, 5, 6, 7, 8}, // would wrap to 2010 in 16 bits
        {2010, 4 + 65536, 5, 6, 7, 8},
        {2010, 4, 5, 6 - 65536, 7, 8},
        {},
    };
    for (const FileDate& date : bad) {
        SCOPED_TRACE(date.to_text().c_str());
        EXPECT_FALSE(file.set_date(date));
        // A refusal must leave the earlier date in place, not a partly changed one.
        expect_same_date(original, file.date());
    }
}

// --- the internal error of an empty position stack ---------------------------------

// In the child: pops a position that is not there. Does not return.
void pop_without_saved_position(const std::string& mode)
{
    File file;
    if (mode == "after_close") {
        // close drops the saved positions of the file it closes.
        char program[MAX_PATH];
        // The running program is a file that is sure to exist, so the child needs no scratch
        // folder, which an ending inside pop_position would leave behind.
        GetModuleFileNameA(nullptr, program, MAX_PATH);
        if (!file.open_read(program, false))
            return;
        // One position is saved and then dropped by close, so the pop below finds the stack as
        // empty as in a new File.
        file.push_position();
        file.close();
    }
    file.pop_position();
}

TEST(FilePositions, PopWithNothingSavedIsAnInternalError)
{
    // The same test body runs in both processes. The parent finds no mode and goes on to start the
    // children; a child finds one and takes the branch below.
    const std::string mode = child_mode();
    if (!mode.empty()) {
        pop_without_saved_position(mode);
        // Reached only if the pop came back or the program file could not be opened; the parent
        // looks for this text in the output.
        FAIL() << "pop_position returned in mode " << mode;
    }

    // The line number is left open, so edits to file.cpp do not break the test. [\s\S]* is used
    // because a dot does not match line ends, and \r* accepts any number of carriage returns
    // before the newline.
    const std::regex frame("FATAL ERROR: file\\.cpp [0-9]+\\r*\\n[\\s\\S]*Press any key to exit\\.");
    for (const char* mode : {"new", "after_close"}) {
        SCOPED_TRACE(mode);
        CapturedRun run = run_this_test_as_child(mode);
        // A failed gtest run also exits with 1, so the code alone proves nothing; the frame and
        // the absence of the FAIL text decide.
        EXPECT_EQ(1u, run.exit_code);
        EXPECT_TRUE(std::regex_search(run.output, frame)) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("pop_position returned")) << run.output;
    }
}

} // namespace
