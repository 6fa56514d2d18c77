#include "core32/string.h"

#include "core32/fatal.h"
#include "core32/format.h"
#include "core32/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

const char empty_text[1] = {0};
const char whitespace_chars[] = " \r\n\t";

namespace {

constexpr char QUOTE = '"';

// The characters of s before its first 0 byte, but no more than max_count; s is
// never read beyond that, so it need not be terminated within max_count bytes.
int bounded_length(const char* s, int max_count)
{
    int n = 0;
    while (n < max_count && s[n] != 0)
        ++n;
    return n;
}

// true for a character of the set; 0 never belongs to a set.
bool in_set(const char* set, char c)
{
    // strchr also matches the terminator of the set, so without the first test a 0 byte would
    // count as a member.
    return c != 0 && set != nullptr && std::strchr(set, c) != nullptr;
}

// The length a String grows to by adding count characters. Sums beyond the limit
// are refused here, before they could wrap around to a negative length.
int grown_length(int length, int count)
{
    // Compares with the room that is left instead of adding first: with length 10 and count
    // 2147483647 the sum would overflow, while the test 2147483647 > 999990 simply refuses it.
    if (count > STRING_MAX_LENGTH - length)
        INTERNAL_ERROR();
    return length + count;
}

} // namespace

// Expands the format into the formatting area and gives the result's length.
int format_checked(const char* format, va_list arguments)
{
    if (format == nullptr)
        INTERNAL_ERROR();
    // The text stays in the scratch area; each caller here copies it out before anything else is
    // formatted, using the returned length as the limit.
    int length = format_into_scratch(format, arguments);
    if (length < 0)
        INTERNAL_ERROR();
    return length;
}

// --- Construction, assignment and storage ---

String::String() = default;

String::String(const char* s)
{
    *this = s;
}

// The copy gets a block sized for its text, whatever capacity the other String had.
String::String(const String& other) : String(other.c_str())
{
}

String::String(String&& other) noexcept
    : length_(other.length_), capacity_(other.capacity_), text_(other.text_)
{
    other.length_ = 0;
    other.capacity_ = 0;
    other.text_ = no_storage();
}

String::~String()
{
    if (capacity_ != 0)
        mem_free(text_);
}

String& String::operator=(const char* s)
{
    int n = s ? static_cast<int>(std::strlen(s)) : 0;
    if (n == 0) {
        clear();
        return *this;
    }
    // A text of the block itself is shorter than the block: it never needs a new one.
    if (n >= capacity_)
        reallocate(n);
    std::memmove(text_, s, n + 1);
    length_ = n;
    return *this;
}

String& String::operator=(const String& other)
{
    if (this != &other)
        splice(0, length_, other.text_, other.length_);
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this == &other)
        return *this;
    clear();
    length_ = other.length_;
    capacity_ = other.capacity_;
    text_ = other.text_;
    other.length_ = 0;
    other.capacity_ = 0;
    other.text_ = no_storage();
    return *this;
}

void String::clear()
{
    if (capacity_ != 0)
        mem_free(text_);
    text_ = no_storage();
    length_ = 0;
    capacity_ = 0;
}

void String::reallocate(int n)
{
    char* block = static_cast<char*>(mem_realloc(capacity_ != 0 ? text_ : nullptr, n + STRING_HEADROOM));
    if (capacity_ == 0)
        block[0] = 0; // a new block starts empty
    text_ = block;
    capacity_ = n + STRING_HEADROOM;
}

void String::set_length(int n)
{
    if (n > STRING_MAX_LENGTH)
        INTERNAL_ERROR();
    if (n <= 0) {
        clear();
        return;
    }
    if (n + 1 > capacity_ || n + 1 < capacity_ - STRING_SHRINK_SLACK)
        reallocate(n);
    length_ = n;
    text_[n] = 0;
}

char* String::splice(int pos, int count, const char* s, int n)
{
    if (s != nullptr && owns(s)) {
        // The moves below would shift the source: splice a copy of it.
        String copy;
        copy.splice(0, 0, s, n);
        return splice(pos, count, copy.text_, n);
    }
    int tail = length_ - pos - count;
    // Checked before the sum could wrap around to a negative length.
    int length = length_ - count;
    if (n > STRING_MAX_LENGTH - length)
        INTERNAL_ERROR();
    length += n;
    // A longer text grows before the tail moves up; a shorter one shrinks
    // after it moved down. An equal count inside the text changes no length
    // and keeps the block.
    if (n > count)
        set_length(length);
    std::memmove(text_ + pos + n, text_ + pos + count, tail);
    if (n < count || (n == count && tail == 0))
        set_length(length);
    if (s != nullptr && n > 0)
        std::memcpy(text_ + pos, s, n);
    return text_ + pos;
}

int String::sync_length()
{
    if (capacity_ == 0) {
        length_ = 0;
        return 0;
    }
    // A caller that wrote no terminator gets its text cut at the end of the block.
    int n = bounded_length(text_, capacity_ - 1);
    set_length(n);
    return length_;
}

bool String::truncate(int n)
{
    if (n >= length_)
        return false;
    set_length(n);
    return true;
}

bool String::owns(const char* s) const
{
    auto address = reinterpret_cast<uintptr_t>(s);
    auto start = reinterpret_cast<uintptr_t>(text_);
    return address >= start && address < start + capacity_; // nothing without storage
}

// --- Access ---

char String::first_char() const
{
    return text_[0];
}

char String::last_char() const
{
    return length_ < 1 ? 0 : text_[length_ - 1];
}

char String::char_at(int pos) const
{
    return is_out_of_range(pos) ? 0 : text_[pos];
}

char& String::operator[](int pos)
{
    // The returned reference needs a real character behind it, so there is no harmless value to
    // give back. The terminator at pos == length() counts as out of range too.
    if (is_out_of_range(pos))
        fatal_error("String[%d] \"%s\"", pos, c_str());
    return text_[pos];
}

const char& String::operator[](int pos) const
{
    if (is_out_of_range(pos))
        fatal_error("String[%d] \"%s\"", pos, c_str());
    return text_[pos];
}

bool String::set_char(int pos, char c)
{
    if (is_out_of_range(pos))
        return false;
    text_[pos] = c;
    if (c == 0)
        length_ = pos;
    return true;
}

bool String::contains_char(char c) const
{
    return std::memchr(text_, c, length_) != nullptr;
}

// --- Appending, concatenation and formatting ---

void String::append(const String& other)
{
    append(other.c_str(), ALL_CHARS);
}

void String::append(const char* s, int max_count)
{
    if (s == nullptr)
        INTERNAL_ERROR();
    int n = bounded_length(s, max_count);
    if (n > 0)
        splice(length_, 0, s, n);
}

void String::append(const char* s)
{
    append(s, ALL_CHARS);
}

void String::append_char(char c)
{
    if (c != 0)
        splice(length_, 0, &c, 1);
}

bool String::ensure_last_char(char c)
{
    // An empty String reports 0 as its last character, so any other c is appended to it: ensuring
    // a '/' turns "" into "/".
    if (last_char() == c)
        return false;
    append_char(c);
    return true;
}

namespace {

// first (first_length bytes) followed by second, in a String of its own: the one
// body of every operator+.
String joined(const char* first, int first_length, const char* second, int second_length)
{
    String result;
    int length = grown_length(first_length, second_length);
    if (length == 0)
        return result;
    result.set_length(length);
    std::memcpy(result.text(), first, first_length);
    std::memcpy(result.text() + first_length, second, second_length);
    return result;
}

int length_of(const char* s)
{
    return s ? static_cast<int>(std::strlen(s)) : 0;
}

} // namespace

String String::operator+(char c) const
{
    return joined(c_str(), length_, &c, c != 0 ? 1 : 0);
}

String String::operator+(const char* s) const
{
    return joined(c_str(), length_, s ? s : empty_text, length_of(s));
}

String String::operator+(const String& other) const
{
    return joined(c_str(), length_, other.c_str(), other.length_);
}

String operator+(const char* s, const String& string)
{
    return joined(s ? s : empty_text, length_of(s), string.c_str(), string.length());
}

void String::format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    format_v(format, arguments);
    va_end(arguments);
}

void String::format_v(const char* format, va_list arguments)
{
    // Formatted before the old text is released: an argument may be this String's text.
    int n = format_checked(format, arguments);
    clear();
    append(format_scratch_text(), n);
}

void String::append_format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    append_format_v(format, arguments);
    va_end(arguments);
}

void String::append_format_v(const char* format, va_list arguments)
{
    // Expansion is finished before append can move the block, so an argument may point to this
    // String's own text.
    int n = format_checked(format, arguments);
    append(format_scratch_text(), n);
}

String format_string(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int n = format_checked(format, arguments);
    va_end(arguments);
    String result;
    result.append(format_scratch_text(), n);
    return result;
}

void String::assign(const char* s, int n)
{
    if (n <= 0) {
        clear();
        return;
    }
    if (s == nullptr)
        INTERNAL_ERROR();
    if (owns(s)) {
        // A part of this String itself is read no further than its block.
        int room = static_cast<int>(text_ + capacity_ - s) - 1;
        if (room < n)
            n = room;
    }
    splice(0, length_, s, bounded_length(s, n));
}

bool String::copy_to(char* dest, int max_count) const
{
    if (dest == nullptr || max_count < 1)
        return false;
    // A longer text is cut and still gives true: 10 characters with max_count 4 copy 4. To learn
    // whether all of it fitted, compare length() with max_count.
    int n = max_count < length_ ? max_count : length_;
    if (n <= 0) {
        dest[0] = 0;
        return false;
    }
    std::memcpy(dest, text_, n);
    dest[n] = 0;
    return true;
}

// --- Searching and comparing ---

int String::find_char(char c, int start) const
{
    if (start < 0)
        start = 0;
    for (int i = start; i < length_; ++i) {
        if (text_[i] == c)
            return i;
    }
    return -1;
}

int String::rfind_char(char c, int start) const
{
    if (start >= length_)
        start = length_ - 1;
    // A negative start skips the loop and gives -1, as does an empty String, for which start was
    // set to -1 above.
    for (int i = start; i >= 0; --i) {
        if (text_[i] == c)
            return i;
    }
    return -1;
}

// The first position from start at which s stands, compared by equal.
template <typename Compare>
int find_text(const char* text, int length, const char* s, int start, Compare equal)
{
    if (s == nullptr || s[0] == 0)
        return -1;
    if (start < 0)
        start = 0;
    // Also covers a String without storage: its length is 0, so the null text is never read.
    if (start >= length)
        return -1;
    int n = static_cast<int>(std::strlen(s));
    // length - n is the last position at which s still fits. Searching "abcab" for "ab" from 1
    // tries positions 1 to 3 and returns 3; when s is longer than the text the bound is negative
    // and nothing is compared.
    for (int i = start; i <= length - n; ++i) {
        if (equal(text + i, s, n))
            return i;
    }
    return -1;
}

int String::find(const char* s, int start) const
{
    return find_text(text_, length_, s, start,
                     [](const char* a, const char* b, int n) { return std::memcmp(a, b, n) == 0; });
}

int String::find_no_case(const char* s, int start) const
{
    return find_text(text_, length_, s, start, equal_no_case);
}

int String::find_first_of(const char* set, int start) const
{
    if (set == nullptr || set[0] == 0)
        INTERNAL_ERROR();
    if (start >= length_)
        return -1;
    if (start < 0)
        start = 0;
    for (int i = start; i < length_; ++i) {
        if (in_set(set, text_[i]))
            return i;
    }
    return -1;
}

int String::find_number(int start) const
{
    if (start < 0)
        start = 0;
    for (int i = start; i < length_; ++i) {
        char c = text_[i];
        if (is_digit(c) || c == '+' || c == '-' || c == '.')
            return i;
    }
    return -1;
}

bool String::starts_with(const char* s, int max_count) const
{
    if (s == nullptr)
        return false;
    int n = bounded_length(s, max_count);
    // An empty prefix counts as no match, not as a match with everything. The length test keeps
    // memcmp within the text.
    if (n <= 0 || n > length_)
        return false;
    return std::memcmp(text_, s, n) == 0;
}

int String::compare_no_case(const char* s) const
{
    const char* a = c_str();
    const char* b = s ? s : empty_text;
    for (;; ++a, ++b) {
        // char may be signed, so without the cast bytes above 127 would sort before the letters.
        // Folding goes to upper case, which puts '_' (95) after 'z', compared as 'Z' (90).
        int left = static_cast<unsigned char>(to_upper(*a));
        int right = static_cast<unsigned char>(to_upper(*b));
        if (left != right || left == 0)
            return left - right;
    }
}

bool String::operator!=(const String& other) const
{
    if (length_ != other.length_)
        return true;
    // Equal lengths of 0 end here, so memcmp never receives a null text_.
    return length_ > 0 && std::memcmp(text_, other.text_, length_) != 0;
}

// --- Editing ---

// A position outside the text stands for its nearest end.
int String::clamped(int pos) const
{
    return pos < 0 ? 0 : pos > length_ ? length_ : pos;
}

void String::insert(const char* s, int pos, int max_count)
{
    if (s == nullptr)
        return;
    int n = bounded_length(s, max_count);
    if (n > 0)
        splice(clamped(pos), 0, s, n);
}

void String::insert(const char* s, int pos)
{
    insert(s, pos, ALL_CHARS);
}

void String::insert_fill(char c, int count, int pos)
{
    if (count > 0 && c != 0)
        std::memset(splice(clamped(pos), 0, nullptr, count), c, count);
}

bool String::erase(int pos, int count)
{
    if (pos >= length_)
        return false;
    if (pos < 0) {
        // The part of the range before the text is dropped: erase(-2, 5) removes the first 3
        // characters.
        count += pos;
        pos = 0;
    }
    if (count <= 0)
        return false;
    // Written as a subtraction because pos + count could overflow when count is ALL_CHARS.
    if (count >= length_ - pos) {
        set_length(pos);
        return true;
    }
    // The rest moves down with its terminator; the storage stays.
    std::memmove(text_ + pos, text_ + pos + count, length_ - pos - count + 1);
    length_ -= count;
    return true;
}

int String::remove_char(char c)
{
    if (capacity_ == 0 || c == 0)
        return 0;
    int kept = 0;
    for (int i = 0; i < length_; ++i) {
        if (text_[i] != c)
            text_[kept++] = text_[i];
    }
    int removed = length_ - kept;
    text_[kept] = 0;
    length_ = kept;
    return removed;
}

int String::remove_chars(const char* set)
{
    if (set == nullptr)
        INTERNAL_ERROR();
    if (capacity_ == 0)
        return 0;
    int removed = str_remove_chars(text_, set);
    length_ = static_cast<int>(std::strlen(text_));
    return removed;
}

int String::replace(int pos, int count, const char* s)
{
    int n = s ? static_cast<int>(std::strlen(s)) : 0;
    if (pos < 0 || pos > length_)
        return n;
    if (count <= 0) {
        if (n <= 0)
            return 0;
        count = 0;
    }
    if (count > length_ - pos)
        count = length_ - pos;
    splice(pos, count, s, n);
    return n;
}

int String::replace_all(const char* from, const char* to)
{
    if (from == nullptr || to == nullptr || from[0] == 0)
        return 0;
    // The result is built apart and this String's text is read until it takes
    // its place: from and to may lie in that text, and the inserted text is
    // never searched again.
    int from_length = static_cast<int>(std::strlen(from));
    String result;
    int replacements = 0;
    int copied = 0;
    for (int pos = find(from, 0); pos >= 0; pos = find(from, copied)) {
        result.append(text_ + copied, pos - copied);
        result.append(to);
        copied = pos + from_length;
        ++replacements;
    }
    if (replacements > 0) {
        result.append(text_ + copied);
        *this = static_cast<String&&>(result);
    }
    return replacements;
}

void String::delete_left(int n)
{
    if (n > 0)
        splice(0, n < length_ ? n : length_, nullptr, 0);
}

void String::delete_right(int n)
{
    if (n > 0) {
        int count = n < length_ ? n : length_;
        splice(length_ - count, count, nullptr, 0);
    }
}

void String::delete_ends(int n)
{
    delete_left(n);
    // Counts from what delete_left has left over, so texts of up to 2 * n characters end up empty.
    delete_right(n);
}

bool String::delete_first_char()
{
    if (is_empty())
        return false;
    delete_left(1);
    return true;
}

char String::take_first_char()
{
    if (is_empty())
        return 0;
    char c = text_[0];
    delete_left(1);
    return c;
}

bool String::strip_first_char(char c)
{
    if (c == 0 || first_char() != c)
        return false;
    delete_left(1);
    return true;
}

bool String::strip_last_char(char c)
{
    if (c == 0 || last_char() != c)
        return false;
    delete_right(1);
    return true;
}

bool String::strip_enclosing(char c)
{
    if (c == 0 || first_char() != c || last_char() != c)
        return false;
    // Takes off a single pair: two quotes on each side become one on each side. For a String of
    // one c the first deletion empties it and the second finds nothing to do.
    delete_ends(1);
    return true;
}

bool String::strip_first_char_of(const char* set)
{
    if (!in_set(set, first_char()))
        return false;
    return delete_first_char();
}

bool String::remove_prefix_no_case(const char* s, int max_count)
{
    if (s == nullptr)
        return false;
    int n = bounded_length(s, max_count);
    // Must precede the comparison, which reads n characters of the text without looking for its
    // end.
    if (n <= 0 || n > length_)
        return false;
    if (!equal_no_case(text_, s, n))
        return false;
    delete_left(n);
    return true;
}

void String::enclose(char c)
{
    if (c == 0)
        return;
    splice(0, 0, &c, 1);
    append_char(c);
}

// --- Trimming ---

int String::trim()
{
    // Trailing characters go first, so trim_left has less to move. A text of whitespace only is
    // freed here and counted once, as trim_left then finds no storage.
    int removed = trim_right();
    return removed + trim_left();
}

int String::trim_left()
{
    return trim_left_chars(whitespace_chars);
}

int String::trim_right()
{
    return trim_right_chars(whitespace_chars);
}

int String::trim_left_chars(const char* set)
{
    int n = 0;
    while (n < length_ && in_set(set, text_[n]))
        ++n;
    delete_left(n);
    return n;
}

int String::trim_right_chars(const char* set)
{
    int n = 0;
    while (n < length_ && in_set(set, text_[length_ - 1 - n]))
        ++n;
    delete_right(n);
    return n;
}

int String::trim_right_char(char c)
{
    if (c == 0)
        return 0;
    int n = 0;
    while (n < length_ && text_[length_ - 1 - n] == c)
        ++n;
    delete_right(n);
    return n;
}

// --- Taking parts ---

bool String::mid(String& out, int count, int start) const
{
    if (start < 0) {
        out.clear();
        return false;
    }
    // Clips the count to what follows start: asking for 10 characters at 3 in a text of 5 gives 2.
    // A start at or beyond the end makes the count 0 or negative, which the next test turns into
    // an empty result.
    if (count > length_ - start)
        count = length_ - start;
    if (count <= 0) {
        out.clear();
        return false;
    }
    // out may be this String itself; assign then moves the part to the front.
    out.assign(text_ + start, count);
    return true;
}

String String::extract(int pos, int count)
{
    String result;
    // Only what was handed out is erased (erase alone would also accept pos < 0).
    if (mid(result, count, pos))
        erase(pos, count);
    return result;
}

String String::take_line()
{
    String line;
    for (int i = 0; i < length_; ++i) {
        char c = text_[i];
        if (c != '\n' && c != '\r')
            continue;
        line.assign(text_, i);
        char pair = c == '\n' ? '\r' : '\n';
        delete_left(text_[i + 1] == pair ? i + 2 : i + 1);
        return line;
    }
    line = static_cast<String&&>(*this);
    return line;
}

String String::take_quoted(int pos)
{
    String item;
    if (is_out_of_range(pos) || text_[pos] != QUOTE)
        return item;
    // i ends on the closing quote, or on the end when there is none.
    int i = pos + 1;
    for (; i < length_; ++i) {
        if (text_[i] == QUOTE && text_[++i] != QUOTE)
            break;
        item.append_char(text_[i]);
    }
    erase(pos, i - pos);
    return item;
}

// --- Conversion ---

int String::to_int() const
{
    int i = find_number(0);
    if (i < 0)
        return 0;
    // Works on a copy from the first number character on, so this String keeps its commas. "Size:
    // 1,234 KB" starts at 6, becomes "1234 KB" and gives 1234, as atoi stops at the space.
    String number(text_ + i);
    number.remove_char(',');
    return std::atoi(number.c_str());
}

double String::to_double(int start) const
{
    int i = find_number(start);
    if (i < 0)
        return 0.0;
    String number(text_ + i);
    number.remove_char(',');
    return std::atof(number.c_str());
}

int String::to_int_at(int pos) const
{
    if (is_out_of_range(pos))
        return STRING_NO_NUMBER;
    // Neither searches for a number nor drops commas: "1,234" at 0 gives 1, and a text without
    // digits at pos gives 0.
    return std::atoi(text_ + pos);
}

// --- Free functions on characters and zero-terminated texts ---

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_alpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_space(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

char to_upper(char c)
{
    // Independent of the locale; bytes outside a to z, accented letters included, come back
    // unchanged.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equal_no_case(const char* a, const char* b, int n)
{
    // Does not stop at a 0 byte, so callers first make sure that both texts hold n characters.
    for (int i = 0; i < n; ++i) {
        if (to_upper(a[i]) != to_upper(b[i]))
            return false;
    }
    return true;
}

char str_last_char(const char* s)
{
    if (s == nullptr)
        INTERNAL_ERROR();
    size_t n = std::strlen(s);
    return n == 0 ? 0 : s[n - 1];
}

void str_copy_n(char* dest, const char* src, int n)
{
    if (dest == nullptr || src == nullptr)
        INTERNAL_ERROR();
    if (n <= 0) {
        dest[0] = 0;
        return;
    }
    int i = 0;
    for (; i < n && src[i] != 0; ++i)
        dest[i] = src[i];
    // Goes on to index n inclusive, so n + 1 bytes are written in any case: "ab" with n = 5 fills
    // indexes 2 to 5 with 0.
    for (; i <= n; ++i)
        dest[i] = 0;
}

void str_delete(char* s, int n)
{
    if (s == nullptr)
        INTERNAL_ERROR();
    if (n <= 0)
        return;
    size_t length = std::strlen(s);
    if (static_cast<size_t>(n) >= length) {
        s[0] = 0;
        return;
    }
    // The extra byte carries the terminator along: deleting 2 from "abcde" moves 4 bytes.
    std::memmove(s, s + n, length - n + 1);
}

int str_remove_chars(char* s, const char* set)
{
    if (s == nullptr || set == nullptr)
        INTERNAL_ERROR();
    // Writes through kept while p reads; kept never passes p, so no unread character is
    // overwritten.
    char* kept = s;
    int removed = 0;
    for (const char* p = s; *p != 0; ++p) {
        if (in_set(set, *p))
            ++removed;
        else
            *kept++ = *p;
    }
    *kept = 0;
    return removed;
}

void string_preview(const char* text, char (&preview)[STRING_PREVIEW_SIZE])
{
    constexpr int SHOWN = STRING_PREVIEW_SIZE - 1; // 39
    if (text == nullptr) {
        preview[0] = 0;
        return;
    }
    // Reads at most 39 bytes, so a long text is not scanned to its end. A result of 39 may mean
    // exactly 39 characters or more, and both are shown shortened.
    int n = bounded_length(text, SHOWN);
    if (n < SHOWN) {
        std::memcpy(preview, text, n);
        preview[n] = 0;
        return;
    }
    std::memcpy(preview, text, SHOWN - 3);
    // Four bytes include the terminator: 36 characters, three dots and the 0 fill the 40 bytes
    // exactly.
    std::memcpy(preview + SHOWN - 3, "...", 4);
}
