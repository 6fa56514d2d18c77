#include "system/file.h"

#include "core32/fatal.h"
#include "system/file_date_win32.h"
#include "system/injected_faults.h"

#include <windows.h>

namespace {

HANDLE as_handle(void* handle)
{
    return static_cast<HANDLE>(handle);
}

// The file pointer moved by distance from where method counts; -1 when no
// file is open or the move fails (INVALID_SET_FILE_POINTER becomes -1).
int32_t move_file_pointer(void* handle, int32_t distance, DWORD method)
{
    if (!handle)
        return -1;
    return static_cast<int32_t>(SetFilePointer(as_handle(handle), distance, nullptr, method));
}

DWORD share_mode(bool exclusive)
{
    // With 0 the open also fails while another handle already holds the file. The shared mode lets
    // others read and write but not delete or rename the file, since FILE_SHARE_DELETE is not
    // given.
    return exclusive ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
}

} // namespace

File::~File()
{
    close();
}

bool File::open(const char* name, bool read, bool write, bool exclusive)
{
    return open_as(name, (read ? OPEN_READ : 0) | (write ? OPEN_WRITE : 0) | (exclusive ? OPEN_EXCLUSIVE : 0));
}

bool File::open_read(const char* name, bool exclusive)
{
    return open_as(name, OPEN_READ | (exclusive ? OPEN_EXCLUSIVE : 0));
}

bool File::create(const char* name, bool exclusive)
{
    return open_as(name, OPEN_READ | OPEN_WRITE | OPEN_CREATE | (exclusive ? OPEN_EXCLUSIVE : 0));
}

bool File::open_to_ask(const char* name)
{
    return open_as(name, OPEN_READ | OPEN_TO_ASK);
}

bool File::open_as(const char* name, unsigned mode)
{
    close();
    bool create = mode & OPEN_CREATE;
    if (!name || (!(mode & OPEN_TO_ASK) && injected_failure(SystemCall::file, create ? "create" : "open", name)))
        return false;
    bool read = mode & OPEN_READ;
    bool write = mode & OPEN_WRITE;
    DWORD access = (read ? GENERIC_READ : 0) | (write ? GENERIC_WRITE : 0);
    HANDLE handle = CreateFileA(name, access, share_mode(mode & OPEN_EXCLUSIVE), nullptr,
                                create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    handle_ = handle;
    can_read_ = read;
    can_write_ = write;
    return true;
}

void File::close()
{
    if (handle_) {
        CloseHandle(as_handle(handle_));
        handle_ = nullptr;
    }
    // Saved positions belong to the file being closed and mean nothing in the next one; the same
    // goes for wrote_, which would cause a needless flush there.
    saved_positions_.clear();
    can_read_ = false;
    can_write_ = false;
    wrote_ = false;
}

bool File::read_block(void* buffer, int32_t n)
{
    return n >= 0 && read_up_to(buffer, n) == n;
}

int32_t File::read_up_to(void* buffer, int32_t n)
{
    if (n == 0)
        return 0;
    if (n < 0 || !buffer || !can_read_)
        return -1;
    DWORD got = 0;
    if (injected_failure(SystemCall::file, "read"))
        return -1;
    if (!ReadFile(as_handle(handle_), buffer, static_cast<DWORD>(n), &got, nullptr))
        return -1;
    return static_cast<int32_t>(got);
}

bool File::write_block(const void* data, int32_t n)
{
    if (n == 0)
        return true;
    if (n < 0 || !data || !can_write_)
        return false;
    DWORD written = 0;
    // Set before the attempt, because a write that fails or falls short may still have changed the
    // file.
    wrote_ = true;
    if (injected_failure(SystemCall::file, "write"))
        return false;
    if (!WriteFile(as_handle(handle_), data, static_cast<DWORD>(n), &written, nullptr))
        return false;
    return written == static_cast<DWORD>(n);
}

bool File::read_at(int32_t position, void* buffer, int32_t n)
{
    int32_t saved = tell();
    // Reading from wherever the file happens to stand would deliver the wrong
    // bytes as a success; a position that cannot be reached reads nothing.
    bool result = seek(position) ? read_block(buffer, n) : n == 0;
    seek(saved);
    return result;
}

bool File::read_range(int32_t position, int32_t n, Buffer& out)
{
    // With both values at least 0, a closed File is refused by the next test: size() is -1 and any
    // sum exceeds it. For the 64-bit sum, 2147483647 + 1 stays 2147483648 instead of turning
    // negative.
    if (position < 0 || n < 0)
        return false;
    // Summed in 64 bits: position + n may not fit 32.
    if (static_cast<int64_t>(position) + n > size())
        return false;
    out.resize(n);
    if (!read_at(position, out.data(), n)) {
        out.release();
        return false;
    }
    return true;
}

int32_t File::size()
{
    int32_t saved = tell();
    int32_t end = move_file_pointer(handle_, 0, FILE_END);
    seek(saved);
    return end;
}

int32_t File::tell()
{
    return move_file_pointer(handle_, 0, FILE_CURRENT);
}

bool File::seek(int32_t position)
{
    return move_file_pointer(handle_, position, FILE_BEGIN) != -1;
}

bool File::seek_from_end(int32_t offset)
{
    return move_file_pointer(handle_, offset, FILE_END) != -1;
}

int32_t File::push_position()
{
    int32_t position = tell();
    saved_positions_.push(position);
    return position;
}

int32_t File::pop_position()
{
    if (saved_positions_.is_empty())
        INTERNAL_ERROR();
    int32_t position = saved_positions_.pop();
    // The caller gets the saved value whether or not this seek succeeds; a saved -1 is refused and
    // leaves the position as it is.
    seek(position);
    return position;
}

bool File::cut_to(int32_t size)
{
    // SetEndOfFile cuts at the current position, hence the seek first; the position has therefore
    // moved even when the cut itself fails. A size beyond the end lengthens the file.
    return can_write_ && seek(size) && !injected_failure(SystemCall::file, "cut") && SetEndOfFile(as_handle(handle_)) != 0;
}

bool File::flush()
{
    if (!handle_ || injected_failure(SystemCall::file, "flush"))
        return false;
    // The system flushes only handles opened for writing, so a read-only File gives false.
    return FlushFileBuffers(as_handle(handle_)) == TRUE;
}

bool File::get_date(FileDate& out)
{
    if (!handle_)
        return false;
    FILETIME last_write;
    FILETIME local;
    SYSTEMTIME calendar;
    // Goes from UTC to local time to calendar fields, and out is not passed on until all three
    // steps succeed. The shift to local time is the one in force now, not at the file's date;
    // set_date applies the same rule in reverse.
    if (!GetFileTime(as_handle(handle_), nullptr, nullptr, &last_write) ||
        !FileTimeToLocalFileTime(&last_write, &local) || !FileTimeToSystemTime(&local, &calendar))
        return false;
    return file_date_from_system_time(&calendar, out);
}

FileDate File::date()
{
    FileDate result;
    if (!get_date(result))
        result = FileDate();
    return result;
}

bool File::set_date(const FileDate& date)
{
    SYSTEMTIME calendar;
    FILETIME local;
    if (!file_date_to_system_time(date, calendar) || !SystemTimeToFileTime(&calendar, &local))
        return false;
    if (!handle_)
        return false;
    FILETIME utc;
    if (!LocalFileTimeToFileTime(&local, &utc))
        return false;
    // Pending writes of this handle would otherwise stamp the file again when
    // they reach the disk. A handle that wrote nothing has none, and flushing
    // would force the whole file to the disk for nothing.
    if (wrote_)
        flush();
    if (injected_failure(SystemCall::file, "set date"))
        return false;
    // The null arguments leave the creation and access times alone. The handle needs write access
    // for this call.
    return SetFileTime(as_handle(handle_), nullptr, nullptr, &utc) != FALSE;
}
