#include "core32/buffer.h"

#include "core32/fatal.h"
#include "core32/memory.h"
#include "core32/string.h"

#include <cstring>

namespace {

// Positions and counts are never negative, so the sums below are compared
// with what is left below the largest position instead of being formed wider.

// Positions are 32-bit; a cursor carried past the end by reads stops at the largest one.
int32_t advanced(int32_t position, int32_t n)
{
    return n > INT32_MAX - position ? INT32_MAX : position + n;
}

// A size that a 32-bit position cannot express cannot be held either.
int32_t checked_sum(int32_t position, int32_t n)
{
    if (n > INT32_MAX - position)
        fatal_error("Out of memory");
    return position + n;
}

} // namespace

Buffer::Buffer(int32_t n)
{
    resize(n);
}

Buffer::~Buffer()
{
    mem_free(data_);
}

// The source gives up its pointer, so the block keeps exactly one owner.
Buffer::Buffer(Buffer&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_), cursor_(other.cursor_)
{
    other.data_ = nullptr;
    other.size_ = other.capacity_ = other.cursor_ = 0;
}

Buffer& Buffer::operator=(Buffer&& other) noexcept
{
    // Moving onto itself would otherwise release the very block about to be taken over.
    if (this != &other) {
        release();
        data_ = other.data_;
        size_ = other.size_;
        capacity_ = other.capacity_;
        cursor_ = other.cursor_;
        other.data_ = nullptr;
        other.size_ = other.capacity_ = other.cursor_ = 0;
    }
    return *this;
}

void Buffer::release()
{
    mem_free(data_);
    data_ = nullptr;
    size_ = capacity_ = cursor_ = 0;
}

void Buffer::resize(int32_t n)
{
    if (n < 1) {
        release();
        return;
    }
    if (n == size_)
        return;
    if (n <= capacity_ && n >= capacity_ - BUFFER_SHRINK_SLACK) {
        size_ = n;
        return;
    }
    int32_t capacity = checked_sum(n, BUFFER_HEADROOM);
    void* block = mem_realloc(data_, static_cast<size_t>(capacity));
    if (!block)
        fatal_error("Out of memory");
    data_ = static_cast<uint8_t*>(block);
    capacity_ = capacity;
    size_ = n;
}

// Never shrinks. True means the block was reallocated and older pointers into it may be stale;
// false means it stayed in place, even if the size grew.
bool Buffer::ensure_size(int32_t n)
{
    if (n > capacity_) {
        resize(n);
        return true;
    }
    if (n > size_)
        size_ = n;
    return false;
}

void Buffer::truncate_at_cursor()
{
    if (cursor_ < size_)
        resize(cursor_);
}

// Takes ownership: the block is later passed to mem_free or mem_realloc, so it must come from the
// same allocator. The cursor lands at the end, ready for appending; reading needs a seek(0) first.
void Buffer::attach(void* block, int32_t n)
{
    CHECK(n >= 0);
    CHECK(block || n == 0);
    if (block != data_)
        mem_free(data_);
    data_ = static_cast<uint8_t*>(block);
    size_ = capacity_ = cursor_ = n;
}

uint8_t* Buffer::detach()
{
    uint8_t* block = data_;
    data_ = nullptr;
    size_ = capacity_ = cursor_ = 0;
    return block;
}

bool Buffer::seek(int32_t pos)
{
    if (pos < 0 || pos > size_)
        return false;
    cursor_ = pos;
    return true;
}

// A short read still advances by the full n. With 3 bytes left, asking for 8 copies 3, zeroes the
// other 5 in dest, leaves the cursor 5 past the end and returns false.
bool Buffer::read(void* dest, int32_t n)
{
    if (n == 0)
        return true;
    if (!dest || n < 0)
        return false;
    int32_t available = cursor_ < size_ ? size_ - cursor_ : 0;
    bool complete = n <= available;
    int32_t copied = complete ? n : available;
    if (copied > 0)
        std::memcpy(dest, data_ + cursor_, static_cast<size_t>(copied));
    if (!complete)
        std::memset(static_cast<uint8_t*>(dest) + copied, 0, static_cast<size_t>(n - copied));
    cursor_ = advanced(cursor_, n);
    return complete;
}

bool Buffer::read_u32(uint32_t& value)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The word as it lies is the value.
    return read(&value, 4);
#else
    uint8_t bytes[4];
    bool complete = read(bytes, 4);
    value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return complete;
#endif
}

bool Buffer::read_i32(int32_t& value)
{
    uint32_t word;
    bool complete = read_u32(word);
    value = static_cast<int32_t>(word);
    return complete;
}

// Without a terminator the remaining bytes still become the string, but the result is false and
// the cursor stops at the end.
bool Buffer::read_string(String& out)
{
    if (at_end()) {
        out.clear();
        return false;
    }
    const uint8_t* start = data_ + cursor_;
    const void* terminator = std::memchr(start, 0, static_cast<size_t>(size_ - cursor_));
    int32_t k = terminator ? static_cast<int32_t>(static_cast<const uint8_t*>(terminator) - start)
                           : size_ - cursor_;
    out.assign(reinterpret_cast<const char*>(start), k); // k = 0 clears
    cursor_ += k;
    if (!terminator)
        return false;
    ++cursor_;
    return true;
}

int32_t Buffer::string_length() const
{
    if (at_end())
        return 0;
    const uint8_t* start = data_ + cursor_;
    const void* terminator = std::memchr(start, 0, static_cast<size_t>(size_ - cursor_));
    return terminator ? static_cast<int32_t>(static_cast<const uint8_t*>(terminator) - start) : size_ - cursor_;
}

bool Buffer::skip_string()
{
    if (at_end())
        return false;
    const uint8_t* start = data_ + cursor_;
    const void* terminator = std::memchr(start, 0, static_cast<size_t>(size_ - cursor_));
    if (!terminator) {
        cursor_ = size_;
        return false;
    }
    cursor_ += static_cast<int32_t>(static_cast<const uint8_t*>(terminator) - start) + 1;
    return true;
}

uint8_t* Buffer::write_space(int32_t n)
{
    if (n < 1)
        INTERNAL_ERROR();
    int32_t start = cursor_;
    int32_t old_size = size_;
    cursor_ = checked_sum(start, n);
    ensure_size(cursor_);
    // Reads may have left the cursor past the end: the bytes skipped over become
    // zeros rather than whatever the allocator left there.
    if (start > old_size)
        std::memset(data_ + old_size, 0, static_cast<size_t>(start - old_size));
    return data_ + start;
}

// The source must not lie in this buffer, since write_space may move the block before the copy;
// copy_within takes an offset instead.
void Buffer::write(const void* src, int32_t n)
{
    if (n <= 0)
        return;
    if (!src)
        INTERNAL_ERROR();
    std::memcpy(write_space(n), src, static_cast<size_t>(n));
}

void Buffer::write_fill(uint8_t value, int32_t n)
{
    if (n <= 0)
        return;
    std::memset(write_space(n), value, static_cast<size_t>(n));
}

bool Buffer::copy_within(int32_t offset, int32_t count)
{
    if (offset < 0 || count <= 0)
        return false;
    if (static_cast<int64_t>(offset) + count > cursor_ || cursor_ < 0 || cursor_ > size_)
        return false;
    ensure_size(checked_sum(cursor_, count));
    // The source ends at or before the cursor, so the two ranges never overlap.
    std::memcpy(data_ + cursor_, data_ + offset, static_cast<size_t>(count));
    cursor_ += count;
    return true;
}

void Buffer::xor_bytes(uint8_t key)
{
    for (int32_t i = 0; i < size_; ++i)
        data_[i] ^= key;
}

// Covers the whole contents whatever the cursor; a second pass with the same key restores them.
void Buffer::xor_key(uint32_t key)
{
    // Word by word with the key word, which for little-endian words is byte i with
    // key byte (i mod 4); a tail of 1 to 3 bytes takes the key's lowest bytes in order.
    const uint8_t key_bytes[4] = {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                                  static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 24)};
    for (int32_t i = 0; i < size_; ++i)
        data_[i] ^= key_bytes[i & 3];
}

uint32_t Buffer::checksum() const
{
    return block_checksum(data_, size_);
}

uint32_t block_checksum(const uint8_t* data, int32_t size)
{
    uint32_t sum = BUFFER_CHECKSUM_SEED;
    // Rounds down to a multiple of 4: size 7 gives one word and 3 tail bytes.
    int32_t whole = size & ~3;
    for (int32_t i = 0; i < whole; i += 4)
        sum += static_cast<uint32_t>(data[i]) | static_cast<uint32_t>(data[i + 1]) << 8 |
               static_cast<uint32_t>(data[i + 2]) << 16 | static_cast<uint32_t>(data[i + 3]) << 24;
    // Tail bytes are sign-extended, so 0xFF lowers the sum by 1 instead of adding 255.
    for (int32_t i = whole; i < size; ++i)
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(data[i])));
    return sum + static_cast<uint32_t>(size);
}
