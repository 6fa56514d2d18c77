// The system's one text type: a length-counted, 0-terminated run of single-byte
// characters (the ANSI code page; letters fold by ASCII rules only), deep-copied,
// never shared. Positions are 0-based; searches give -1 when nothing is found.
// Bad positions and counts are nothing to do; a null text where one is required,
// a length above STRING_MAX_LENGTH and a formatted result of 32768 characters or
// more end the program with an internal error.
#pragma once

#include "core32/register_arguments.h"

#include <cstdarg>

// The count that stands for "all characters".
constexpr int ALL_CHARS = 2147483647;
// set_length refuses anything longer.
constexpr int STRING_MAX_LENGTH = 1000000;
// Storage is allocated with this many bytes beyond the characters (terminator + 32).
constexpr int STRING_HEADROOM = 33;
// A block is shrunk only when more than this many bytes would lie beyond the terminator.
constexpr int STRING_SHRINK_SLACK = 512;
// to_int_at's result for a position out of range.
constexpr int STRING_NO_NUMBER = -2147483647 - 1;

// One static 0 byte: the text of a String without storage, and the empty
// zero-terminated text wherever one is wanted.
extern const char empty_text[];
// The characters the trim operations remove: " \r\n\t".
extern const char whitespace_chars[];

class String {
public:
    // Construction, assignment and storage.
    // Called, not inlined: the address of the empty text that it stores would
    // cost more code and a relocation at each of the program's many temporaries.
    IN_REGISTERS __attribute__((noinline)) String();
    // A null or empty s gives no storage; otherwise a block of strlen(s) + 33 bytes.
    IN_REGISTERS String(const char* s);
    IN_REGISTERS String(const String& other);
    // Takes the other's storage; the other is left empty.
    IN_REGISTERS String(String&& other) noexcept;
    IN_REGISTERS ~String();

    // Never shrinks the storage; s may point into this String's own text.
    IN_REGISTERS String& operator=(const char* s);
    IN_REGISTERS String& operator=(const String& other);
    IN_REGISTERS String& operator=(String&& other) noexcept;

    // Frees the storage.
    IN_REGISTERS void clear();
    // Sets the length, growing to n + 33 bytes or shrinking when more than 512
    // bytes would lie beyond the terminator; n <= 0 frees. Characters beyond the
    // old length are undefined until written. Above 1000000: internal error.
    IN_REGISTERS void set_length(int n);
    // After writing into text() directly: the length up to the first 0 byte.
    IN_REGISTERS int sync_length();
    // Shortens to n characters when n < length(); false otherwise.
    IN_REGISTERS bool truncate(int n);

    // Access.
    int length() const { return length_; }
    bool is_empty() const { return length_ == 0; }
    int capacity() const { return capacity_; }
    // Never null: empty_text without storage.
    const char* c_str() const { return text_; }
    // The storage itself, for callers that write into it (then sync_length)
    // after set_length gave it; without storage this is the shared empty
    // text, which must not be written.
    char* text() { return text_; }
    IN_REGISTERS char first_char() const;
    IN_REGISTERS char last_char() const;
    // 0 when out of range.
    IN_REGISTERS char char_at(int pos) const;
    // Out of range is fatal.
    IN_REGISTERS char& operator[](int pos);
    IN_REGISTERS const char& operator[](int pos) const;
    bool is_out_of_range(int pos) const { return pos < 0 || pos >= length_; }
    // Out of range: false. Storing 0 cuts the length at pos (the storage stays).
    IN_REGISTERS bool set_char(int pos, char c);
    bool starts_with_char(char c) const { return first_char() == c; }
    bool ends_with_char(char c) const { return last_char() == c; }
    IN_REGISTERS bool contains_char(char c) const;

    // Appending, concatenation and formatting.
    IN_REGISTERS void append(const String& other);
    // A null s is an internal error; appends at most max_count characters of s.
    IN_REGISTERS void append(const char* s, int max_count);
    // All of s. (Not a default count: the count would be passed at every call.)
    IN_REGISTERS void append(const char* s);
    // 0 is not appended.
    IN_REGISTERS void append_char(char c);
    // Appends c unless the text already ends with it; true when appended.
    IN_REGISTERS bool ensure_last_char(char c);
    IN_REGISTERS String operator+(char c) const;
    IN_REGISTERS String operator+(const char* s) const;
    IN_REGISTERS String operator+(const String& other) const;
    // Replace the text with the formatted result (printf-style, below 32768 characters).
    void format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    IN_REGISTERS void format_v(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
    void append_format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    IN_REGISTERS void append_format_v(const char* format, va_list arguments)
        __attribute__((format(printf, 2, 0)));
    // The first n bytes of s, or fewer when a 0 byte comes first; n <= 0 empties.
    IN_REGISTERS void assign(const char* s, int n);
    // Writes at most max_count characters and a terminator (dest holds max_count + 1
    // bytes); false when nothing was copied.
    IN_REGISTERS bool copy_to(char* dest, int max_count) const;

    // Searching and comparing.
    IN_REGISTERS int find_char(char c, int start) const;
    // Scans from start (at most the last character) down to 0.
    IN_REGISTERS int rfind_char(char c, int start) const;
    IN_REGISTERS int find(const char* s, int start) const;
    IN_REGISTERS int find_no_case(const char* s, int start) const;
    // A null or empty set is an internal error.
    IN_REGISTERS int find_first_of(const char* set, int start) const;
    // The first digit, '+', '-' or '.' at or after start.
    IN_REGISTERS int find_number(int start) const;
    IN_REGISTERS bool starts_with(const char* s, int max_count = ALL_CHARS) const;
    // Negative, 0 or positive; letters compare in upper case, other bytes unsigned.
    IN_REGISTERS int compare_no_case(const char* s) const;
    IN_REGISTERS bool operator!=(const String& other) const;
    bool operator==(const String& other) const { return !(*this != other); }

    // Editing.
    IN_REGISTERS void insert(const char* s, int pos, int max_count);
    IN_REGISTERS void insert(const char* s, int pos);
    IN_REGISTERS void insert_fill(char c, int count, int pos);
    IN_REGISTERS bool erase(int pos, int count);
    IN_REGISTERS int remove_char(char c);
    // A null set is an internal error.
    IN_REGISTERS int remove_chars(const char* set);
    // Replaces count characters at pos by s; returns strlen(s) (0 for null).
    IN_REGISTERS int replace(int pos, int count, const char* s);
    // Case-sensitive; inserted text is never searched again. Returns the number of replacements.
    IN_REGISTERS int replace_all(const char* from, const char* to);
    IN_REGISTERS void delete_left(int n);
    IN_REGISTERS void delete_right(int n);
    IN_REGISTERS void delete_ends(int n);
    IN_REGISTERS bool delete_first_char();
    IN_REGISTERS char take_first_char();
    IN_REGISTERS bool strip_first_char(char c);
    IN_REGISTERS bool strip_last_char(char c);
    // Removes a pair of enclosing c (a String of one c becomes empty).
    IN_REGISTERS bool strip_enclosing(char c);
    IN_REGISTERS bool strip_first_char_of(const char* set);
    IN_REGISTERS bool remove_prefix_no_case(const char* s, int max_count = ALL_CHARS);
    IN_REGISTERS void enclose(char c);

    // Trimming; each returns the number of characters removed.
    IN_REGISTERS int trim();
    IN_REGISTERS int trim_left();
    IN_REGISTERS int trim_right();
    IN_REGISTERS int trim_left_chars(const char* set);
    IN_REGISTERS int trim_right_chars(const char* set);
    IN_REGISTERS int trim_right_char(char c);

    // Taking parts. mid takes the count before the start.
    IN_REGISTERS bool mid(String& out, int count, int start) const;
    IN_REGISTERS String extract(int pos, int count);
    // The first line (ended by CR LF, LF CR, CR or LF), removed from this String.
    IN_REGISTERS String take_line();
    // The quoted item at pos ("" inside stands for one quote), removed from this String.
    IN_REGISTERS String take_quoted(int pos);

    // Conversion; ',' separators are skipped.
    IN_REGISTERS int to_int() const;
    IN_REGISTERS double to_double(int start) const;
    // STRING_NO_NUMBER when pos is out of range.
    IN_REGISTERS int to_int_at(int pos) const;

private:
    // What text_ holds without storage, so that c_str() is the field itself;
    // it is never written (every write needs storage).
    static constexpr char* no_storage() { return const_cast<char*>(empty_text); }
    IN_REGISTERS bool owns(const char* s) const;
    IN_REGISTERS int clamped(int pos) const;
    // A block for n characters and the headroom; the characters are kept.
    IN_REGISTERS void reallocate(int n);
    // The one edit the others are made of: count characters at pos (both within
    // the text) become n characters, copied from s or, for a null s, left for the
    // caller to write at the returned address. The length changes through
    // set_length, except that an edit of the same size that ends before the end
    // of the text only overwrites characters. s may be this String's own text.
    IN_REGISTERS char* splice(int pos, int count, const char* s, int n);

    int length_ = 0;
    int capacity_ = 0;
    char* text_ = no_storage();
};

// s (null counts as empty) followed by the String.
String operator+(const char* s, const String& string);

// Expands the format into the formatting area (format.h) and gives the
// result's length, for a caller that copies the result out at once: as every
// String formatting, a null format or a result of 32768 characters or more is
// an internal error.
IN_REGISTERS int format_checked(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

// Printf-style into a new String; the result must stay below 32768 characters.
String format_string(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool is_digit(char c);
bool is_alpha(char c);
bool is_space(char c);
char to_upper(char c);
// Whether the first n characters of a and b are the same, letters compared in
// upper case (ASCII rules).
bool equal_no_case(const char* a, const char* b, int n);
// The last character of s, 0 when s is empty; a null s is an internal error.
char str_last_char(const char* s);
// Copies at most n characters, pads with 0 up to n and terminates at index n
// (dest holds n + 1 bytes); n <= 0 empties dest. Null arguments: internal error.
void str_copy_n(char* dest, const char* src, int n);
// Removes the first n characters of s in place. A null s: internal error.
void str_delete(char* s, int n);
// Removes in place every character of s found in set; returns how many. Null: internal error.
int str_remove_chars(char* s, const char* set);

// A text as a message shows it in brief: up to 39 characters; a text of 39
// characters or more shows its first 36 and "...". Null shows nothing.
constexpr int STRING_PREVIEW_SIZE = 40;
void string_preview(const char* text, char (&preview)[STRING_PREVIEW_SIZE]);
