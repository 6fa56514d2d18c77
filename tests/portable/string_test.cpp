// String: storage and its capacity policy, access, appending and formatting,
// searching, editing, taking parts, conversion, the free text functions, and
// the internal and fatal errors.
#include "core32/string.h"

#include "core32/format.h"
#include "tests/portable/expect_fatal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The text, and the invariants every String keeps: no storage means length 0,
// capacity 0 and the shared empty text; with storage the terminator sits at
// index length inside the block.
::testing::AssertionResult has_text(const String& s, const char* expected)
{
    // The order matters: capacity and terminator are checked first, so that strlen and strcmp
    // below run on a terminated text. A capacity of 3 with length 3 fails, because the terminator
    // needs a fourth byte.
    if (s.capacity() == 0) {
        // The address is compared, not the characters: a String without storage has to point at
        // the one shared empty_text.
        if (s.length() != 0 || s.c_str() != empty_text)
            return ::testing::AssertionFailure()
                   << "no storage, but length " << s.length() << " or a text of its own";
    } else if (s.capacity() < s.length() + 1 || s.c_str()[s.length()] != 0) {
        return ::testing::AssertionFailure() << "capacity " << s.capacity() << ", length "
                                             << s.length() << ": terminator missing";
    }
    // A length larger than strlen means a 0 inside the text, which would make length() and c_str()
    // disagree.
    if (std::strlen(s.c_str()) != static_cast<size_t>(s.length()))
        return ::testing::AssertionFailure()
               << "length " << s.length() << " but text \"" << s.c_str() << '"';
    if (std::strcmp(s.c_str(), expected) != 0)
        return ::testing::AssertionFailure()
               << '"' << s.c_str() << "\" instead of \"" << expected << '"';
    return ::testing::AssertionSuccess();
}

std::string repeated(char c, int count)
{
    return std::string(static_cast<size_t>(count), c);
}

// A String whose block has exactly this capacity (a fresh construction of
// capacity - 33 characters), holding 'a', 'b', 'c'... cyclically.
String with_capacity(int capacity)
{
    std::string text;
    // The cyclic letters let a test tell which part of a long text survived: the character at i is
    // 'a' + i % 26, so position 1990 holds 'o'. A capacity of STRING_HEADROOM or less leaves the
    // text empty, and the String then has no storage at all.
    for (int i = 0; i < capacity - STRING_HEADROOM; ++i)
        text += static_cast<char>('a' + i % 26);
    return String(text.c_str());
}

// One edit on a String given as text: what it returns (bool and char results as
// int) and the text it leaves.
struct EditCase {
    const char* text;
    const char* operation;
    std::function<int(String&)> edit;
    // For calls without a return value this is 0, which is what EDIT_VOID hands back.
    int result;
    const char* expected;
};

// Expands to two initializers of an EditCase, the call as text for the failure message and a
// lambda that makes it. The lambda's parameter is named s, so a call in a table may mention s and
// thereby use the edited String as its own argument.
#define EDIT(call) #call, [](String& s) { return static_cast<int>(s.call); }
#define EDIT_VOID(call) #call, [](String& s) { s.call; return 0; }

// Each row gets a String of its own, so rows do not influence each other. The edit runs before the
// text is looked at, and has_text then checks the storage invariants along with the characters.
void run_edits(const std::vector<EditCase>& cases)
{
    for (const EditCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.text << "\"." << c.operation);
        String s(c.text);
        EXPECT_EQ(c.edit(s), c.result);
        EXPECT_TRUE(has_text(s, c.expected));
    }
}

// --- Construction, assignment and storage ---

TEST(StringStorage, DefaultAndEmptyTextsOwnNoStorage)
{
    const String none;
    const String from_null(static_cast<const char*>(nullptr));
    const String from_empty("");
    // All three forms of nothing end up alike: no block, the shared empty text, and 0 for the
    // first and last character instead of a read outside the text.
    for (const String* s : {&none, &from_null, &from_empty}) {
        EXPECT_TRUE(has_text(*s, ""));
        EXPECT_EQ(s->capacity(), 0);
        EXPECT_TRUE(s->is_empty());
        EXPECT_EQ(s->first_char(), 0);
        EXPECT_EQ(s->last_char(), 0);
    }
    EXPECT_EQ(empty_text[0], 0);
    EXPECT_STREQ(whitespace_chars, " \r\n\t");
}

TEST(StringStorage, ConstructionAndCopiesAllocateLengthPlus33)
{
    String abc("abc");
    EXPECT_TRUE(has_text(abc, "abc"));
    // 3 characters plus 33: one byte for the terminator and 32 to grow into.
    EXPECT_EQ(abc.capacity(), 36);

    // A copy gets a fresh block sized for its length, whatever the source's block.
    String source = with_capacity(2033);
    source.set_length(1600);
    // 1600 characters need 1601 bytes, which is not below 2033 - 512 = 1521, so the large block is
    // kept. This gives the copy a source whose block does not match its length.
    EXPECT_EQ(source.capacity(), 2033);
    String copy(source);
    EXPECT_EQ(copy.length(), 1600);
    EXPECT_EQ(copy.capacity(), 1633);
    EXPECT_NE(copy.c_str(), source.c_str());
    // 1601 bytes take in the terminator as well as the characters.
    EXPECT_EQ(std::memcmp(copy.c_str(), source.c_str(), 1601), 0);

    // Copies are deep.
    copy[0] = 'X';
    EXPECT_EQ(source[0], 'a');

    // A String with storage but no characters copies as empty.
    String emptied("abc");
    // Storing 0 at the front makes the length 0 but leaves the block in place, a state that
    // differs from a String that never had storage. Copies must go by the length and allocate
    // nothing.
    emptied.set_char(0, 0);
    String copy_of_emptied(emptied);
    EXPECT_TRUE(has_text(copy_of_emptied, ""));
    EXPECT_EQ(copy_of_emptied.capacity(), 0);
}

TEST(StringStorage, MovesHandTheBlockOver)
{
    String source("abc");
    const char* block = source.c_str();
    String moved(static_cast<String&&>(source));
    // The same address shows that the block itself changed owner and no characters were copied.
    // The source then has to be a String without storage, or two Strings would own one block.
    EXPECT_EQ(moved.c_str(), block);
    EXPECT_TRUE(has_text(source, ""));
    EXPECT_EQ(source.capacity(), 0);

    String target("old text");
    target = static_cast<String&&>(moved);
    EXPECT_EQ(target.c_str(), block);
    EXPECT_TRUE(has_text(target, "abc"));
    EXPECT_TRUE(has_text(moved, ""));

    String& same = target;
    // Moving a String onto itself has to leave it alone; freeing the target's block before taking
    // over the source's would destroy the text, as both are the same block.
    target = static_cast<String&&>(same);
    EXPECT_TRUE(has_text(target, "abc"));
}

TEST(StringStorage, AssignmentFromTextReusesTheBlockAndNeverShrinks)
{
    String s = with_capacity(2033);
    const char* block = s.c_str();
    s = "abc";
    EXPECT_TRUE(has_text(s, "abc"));
    EXPECT_EQ(s.capacity(), 2033);
    // Text assigned to a larger block goes into that block, so the address and the 2033 bytes stay
    // although 4 would do. Assignment from another String behaves differently, as StringAssignment
    // shows.
    EXPECT_EQ(s.c_str(), block);

    // A text that does not fit gets a new block of its length + 33.
    String small("ab"); // capacity 35
    std::string long_text = repeated('x', 35);
    small = long_text.c_str();
    EXPECT_TRUE(has_text(small, long_text.c_str()));
    // 35 characters need 36 bytes and the block has 35, so a new one of 35 + 33 = 68 is made.
    EXPECT_EQ(small.capacity(), 68);
    // 67 characters and the terminator fill the 68 bytes exactly, the largest text that still
    // reuses the block.
    std::string fits = repeated('y', 67);
    small = fits.c_str();
    EXPECT_EQ(small.capacity(), 68);
    EXPECT_TRUE(has_text(small, fits.c_str()));

    // A null or empty text frees the storage.
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(has_text(s, ""));
    EXPECT_EQ(s.capacity(), 0);
    small = "";
    EXPECT_EQ(small.capacity(), 0);
}

TEST(StringStorage, AssignmentFromTheStringsOwnText)
{
    String s("abcdef");
    // The source lies inside the block being written, two characters further on. The characters
    // have to move down before the old text is lost, and the ranges overlap, so the copy must
    // allow for that.
    s = s.c_str() + 2;
    EXPECT_TRUE(has_text(s, "cdef"));
    s = s.c_str();
    EXPECT_TRUE(has_text(s, "cdef"));
    // 6 + 33 from the first construction: neither assignment made a new block.
    EXPECT_EQ(s.capacity(), 39);
}

TEST(StringStorage, AssignmentFromTextHasNoLengthLimit)
{
    // One character more than set_length accepts. Construction and assignment from text take it
    // all the same, and the limit is met again at the next growth, which InternalErrors tries.
    std::string big = repeated('b', STRING_MAX_LENGTH + 1);
    String constructed(big.c_str());
    EXPECT_EQ(constructed.length(), STRING_MAX_LENGTH + 1);
    String assigned;
    assigned = big.c_str();
    EXPECT_EQ(assigned.length(), STRING_MAX_LENGTH + 1);
}

TEST(StringStorage, StringAssignment)
{
    String s = with_capacity(2033);
    String& same = s;
    // Assigning a String to itself has to keep all 2000 characters, so the block must not be
    // resized or freed on the way.
    s = same;
    EXPECT_EQ(s.length(), 2000);

    // Through set_length: a small source shrinks a large block.
    s = String("abc");
    EXPECT_TRUE(has_text(s, "abc"));
    // 4 bytes are below 2033 - 512, so the policy of set_length replaces the block with one of 3 +
    // 33 bytes; the same text given as a const char* would have kept the 2033.
    EXPECT_EQ(s.capacity(), 36);

    String target("target");
    target = String();
    EXPECT_TRUE(has_text(target, ""));
    EXPECT_EQ(target.capacity(), 0);

    String emptied("xyz");
    emptied.set_char(0, 0);
    target = "target";
    // The source still owns a block but has length 0. The target follows the length and gives up
    // its storage, just as for a source without any.
    target = emptied;
    EXPECT_EQ(target.capacity(), 0);
}

// set_length: the block stays while n + 1 fits and at most 512 bytes would lie
// beyond the terminator; otherwise it becomes n + 33 bytes.
TEST(StringStorage, SetLengthCapacityPolicy)
{
    struct Case {
        int capacity; // of the String before; 0: no storage
        int n;
        int expected_capacity;
    };
    // The rows sit on both sides of each limit. Growing: 35 characters fit 36 bytes, 36 do not and
    // get 36 + 33 = 69. Shrinking: from 2033 bytes the bound is 1521, so 1520 characters keep the
    // block and 1519 move to 1519 + 33 = 1552. A length of 0 or below frees the storage.
    const Case cases[] = {
        {36, 35, 36},   // 'abc' grown to 35 keeps its block
        {36, 36, 69},   // one more needs a new one
        {36, 1, 36},
        {36, 0, 0},
        {36, -5, 0},
        {2033, 1500, 1533}, // 1501 < 2033 - 512
        {2033, 1600, 2033},
        {2033, 1520, 2033}, // 1521 = 2033 - 512: still kept
        {2033, 1519, 1552},
        {2033, 2032, 2033},
        {2033, 2033, 2066},
        {0, 1, 34},
        {0, 0, 0},
        {0, STRING_MAX_LENGTH, STRING_MAX_LENGTH + 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "capacity " << c.capacity << ", set_length(" << c.n << ')');
        String s = c.capacity > 0 ? with_capacity(c.capacity) : String();
        // Copied before the call, because set_length may free the block the text lies in.
        std::string before = s.c_str();
        const char* block = s.c_str();
        s.set_length(c.n);
        EXPECT_EQ(s.capacity(), c.expected_capacity);
        EXPECT_EQ(s.length(), c.n > 0 ? c.n : 0);
        if (c.expected_capacity == c.capacity) {
            // An unchanged capacity must mean an untouched block, not a new one of equal size. For
            // the row without storage both addresses are empty_text.
            EXPECT_EQ(s.c_str(), block);
        }
        if (c.n <= 0) {
            EXPECT_TRUE(has_text(s, ""));
            continue;
        }
        // has_text cannot be used for a grown String: its length may exceed the text that was
        // there, and the characters in between are left for the caller to write. Just the
        // terminator at n is certain.
        EXPECT_EQ(s.c_str()[c.n], 0);
        // The characters before the smaller length survive.
        size_t kept = std::min(before.size(), static_cast<size_t>(c.n));
        EXPECT_EQ(std::string(s.c_str(), kept), before.substr(0, kept));
        if (c.capacity == 0) {
            EXPECT_EQ(s.c_str()[0], 0); // a new block starts empty
        }
    }
}

TEST(StringStorage, GrowingByOneCharacterReallocatesEvery33)
{
    String s;
    // A block of 34 bytes holds 33 characters and the terminator, so the 34th character asks for
    // 34 + 33 = 67 bytes, the 67th for 100, and so on. Appending 140 characters this way takes
    // five blocks, at lengths 1, 34, 67, 100 and 133.
    std::vector<int> capacity_at; // the length at which each new block came
    std::vector<int> capacities;
    for (int i = 0; i < 140; ++i) {
        int before = s.capacity();
        s.append_char(static_cast<char>('a' + i % 26));
        if (s.capacity() != before) {
            capacity_at.push_back(s.length());
            capacities.push_back(s.capacity());
        }
    }
    EXPECT_EQ(capacity_at, (std::vector<int>{1, 34, 67, 100, 133}));
    EXPECT_EQ(capacities, (std::vector<int>{34, 67, 100, 133, 166}));
    EXPECT_EQ(s.length(), 140);
    // 139 % 26 is 9, so a 'j' at the end shows that the text came through the last reallocation.
    EXPECT_EQ(s[139], static_cast<char>('a' + 139 % 26));
}

TEST(StringStorage, SyncLengthAfterWritingIntoTheBlock)
{
    String s;
    s.set_length(20);
    EXPECT_EQ(s.capacity(), 53);
    // Writing through text() bypasses the String, whose length is still 20 at this point.
    // sync_length has to be called before the length is used again; it takes the new one from the
    // first 0 in the block.
    std::strcpy(s.text(), "hello");
    EXPECT_EQ(s.sync_length(), 5);
    EXPECT_TRUE(has_text(s, "hello"));
    // 6 bytes used of 53 leave far less than 512 spare, so the block stays. An empty text, tried
    // next, gives the storage back.
    EXPECT_EQ(s.capacity(), 53);

    s.text()[0] = 0;
    EXPECT_EQ(s.sync_length(), 0);
    EXPECT_EQ(s.capacity(), 0);

    String none;
    EXPECT_EQ(none.sync_length(), 0);
    EXPECT_TRUE(has_text(none, ""));

    // A writer that left no terminator in the block is cut at its end.
    String unterminated;
    unterminated.set_length(10);
    // set_length(10) made a block of 43 bytes, and now all of them are 'z', the terminator
    // included. sync_length may not search beyond the block: it ends the text in the last byte,
    // which leaves 42 characters.
    std::memset(unterminated.text(), 'z', static_cast<size_t>(unterminated.capacity()));
    EXPECT_EQ(unterminated.sync_length(), 42);
    EXPECT_TRUE(has_text(unterminated, repeated('z', 42).c_str()));
}

TEST(StringStorage, Truncate)
{
    // The result tells whether the text became shorter. A negative length counts as 0 and so
    // empties the String, while a length at or above the present one, ALL_CHARS included, changes
    // nothing. An empty String has nothing to lose and gives false even for 0.
    std::vector<EditCase> cases = {
        {"abcdef", EDIT(truncate(3)), true, "abc"},
        {"abcdef", EDIT(truncate(0)), true, ""},
        {"abcdef", EDIT(truncate(-4)), true, ""},
        {"abcdef", EDIT(truncate(6)), false, "abcdef"},
        {"abcdef", EDIT(truncate(ALL_CHARS)), false, "abcdef"},
        {"", EDIT(truncate(0)), false, ""},
    };
    run_edits(cases);
}

// --- Access ---

TEST(StringAccess, CharactersByPosition)
{
    const String s("abc");
    struct Case {
        int pos;
        char at;
        bool out_of_range;
    };
    // Position 3 is the index of the terminator. It is inside the block but not part of the text,
    // so it counts as out of range, though char_at returns 0 for it as for other bad positions.
    // The extreme values catch arithmetic on the position that would wrap.
    const Case cases[] = {{-1, 0, true}, {0, 'a', false}, {2, 'c', false}, {3, 0, true},
                          {INT_MIN, 0, true}, {INT_MAX, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(s.char_at(c.pos), c.at);
        EXPECT_EQ(s.is_out_of_range(c.pos), c.out_of_range);
    }
    EXPECT_EQ(String().char_at(0), 0);
    EXPECT_TRUE(String().is_out_of_range(0));

    EXPECT_EQ(s.first_char(), 'a');
    EXPECT_EQ(s.last_char(), 'c');
    EXPECT_EQ(s[1], 'b');
    String writable("abc");
    writable[1] = 'X';
    EXPECT_TRUE(has_text(writable, "aXc"));
}

TEST(StringAccess, SetCharAndTheCharacterTests)
{
    // Position length is refused, so set_char cannot lengthen a text, and storing 0 cuts it there.
    // An empty String starts and ends with the character 0, because first_char and last_char
    // return 0 for it, but contains_char(0) is false for both texts tried: the terminator is not
    // content.
    std::vector<EditCase> cases = {
        {"abc", EDIT(set_char(1, 'X')), true, "aXc"},
        {"abc", EDIT(set_char(3, 'X')), false, "abc"},
        {"abc", EDIT(set_char(-1, 'X')), false, "abc"},
        {"abc", EDIT(set_char(1, 0)), true, "a"},
        {"abc", EDIT(set_char(0, 0)), true, ""},
        {"", EDIT(set_char(0, 'X')), false, ""},
        {"abc", EDIT(starts_with_char('a')), true, "abc"},
        {"abc", EDIT(starts_with_char('b')), false, "abc"},
        {"abc", EDIT(ends_with_char('c')), true, "abc"},
        {"", EDIT(ends_with_char(0)), true, ""},
        {"", EDIT(starts_with_char(0)), true, ""},
        {"abc", EDIT(contains_char('b')), true, "abc"},
        {"abc", EDIT(contains_char('d')), false, "abc"},
        {"abc", EDIT(contains_char(0)), false, "abc"},
        {"", EDIT(contains_char(0)), false, ""},
    };
    run_edits(cases);

    // Storing 0 shortens the String but keeps its block; it is empty all the same.
    String s("abc");
    const char* block = s.c_str();
    s.set_char(0, 0);
    EXPECT_EQ(s.capacity(), 36);
    EXPECT_EQ(s.c_str(), block);
    EXPECT_TRUE(s.is_empty());
    EXPECT_EQ(s.first_char(), 0);
    EXPECT_EQ(s.last_char(), 0);
    // The byte 'b' is still in the block behind the new end. The search must stop at the length,
    // not at what the storage holds.
    EXPECT_FALSE(s.contains_char('b'));
    // Equality looks at the text alone: an emptied String that kept 36 bytes equals one without
    // storage.
    EXPECT_FALSE(s != String());
}

// --- Appending, concatenation and formatting ---

TEST(StringAppend, AppendingTextsAndCharacters)
{
    // A count limits how much of the text is taken; 0 and negative counts take nothing, ALL_CHARS
    // takes it to its end. The character 0 is not appended, as it would end the text.
    // ensure_last_char returns true when it had to add the character and false when it was already
    // there.
    std::vector<EditCase> cases = {
        {"ab", EDIT_VOID(append("cd")), 0, "abcd"},
        {"", EDIT_VOID(append("cd")), 0, "cd"},
        {"ab", EDIT_VOID(append("cdef", 2)), 0, "abcd"},
        {"ab", EDIT_VOID(append("cd", ALL_CHARS)), 0, "abcd"},
        {"ab", EDIT_VOID(append("cd", 0)), 0, "ab"},
        {"ab", EDIT_VOID(append("cd", -1)), 0, "ab"},
        {"ab", EDIT_VOID(append("")), 0, "ab"},
        {"ab", EDIT_VOID(append(String("cd"))), 0, "abcd"},
        {"ab", EDIT_VOID(append(String())), 0, "ab"},
        {"ab", EDIT_VOID(append_char('c')), 0, "abc"},
        {"ab", EDIT_VOID(append_char(0)), 0, "ab"},
        {"a\\b", EDIT(ensure_last_char('\\')), true, "a\\b\\"},
        {"a\\", EDIT(ensure_last_char('\\')), false, "a\\"},
        {"", EDIT(ensure_last_char('\\')), true, "\\"},
    };
    run_edits(cases);

    // Nothing to append leaves a String without storage without storage.
    String none;
    // Creating a block before looking at the count would give this String a capacity of 34 for no
    // text.
    none.append("");
    none.append("abc", 0);
    none.append_char(0);
    EXPECT_EQ(none.capacity(), 0);

    // A count may stop before a text's end, which then need not be terminated.
    const char unterminated[3] = {'x', 'y', 'z'};
    String part;
    // The array has no 0 behind the 'z', so append may look at no more than the 3 characters
    // counted.
    part.append(unterminated, 3);
    EXPECT_TRUE(has_text(part, "xyz"));
}

TEST(StringAppend, Concatenation)
{
    const String abc("abc");
    struct Case {
        String result;
        const char* expected;
    };
    // A null text, an empty one and the character 0 each add nothing, on either side of the
    // operator. That is more lenient than append, which treats a null text as an internal error.
    const Case cases[] = {
        {abc + 'd', "abcd"},
        {abc + '\0', "abc"},
        {String() + 'd', "d"},
        {abc + "de", "abcde"},
        {abc + static_cast<const char*>(nullptr), "abc"},
        {abc + "", "abc"},
        {abc + String("de"), "abcde"},
        {abc + String(), "abc"},
        {String() + String(), ""},
        {"xy" + abc, "xyabc"},
        {static_cast<const char*>(nullptr) + abc, "abc"},
        {"" + abc, "abc"},
        {"xy" + String(), "xy"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(has_text(c.result, c.expected));
        // Sized once, for the combined length.
        if (c.result.length() > 0) {
            // Appending step by step could leave a block sized for an earlier length. Exactly
            // length + 33 means one allocation for the sum: "abc" + "de" gives 5 + 33 = 38.
            EXPECT_EQ(c.result.capacity(), c.result.length() + 33);
        }
    }
    // The operators build new Strings, so the operand used throughout the table must be as it was.
    EXPECT_TRUE(has_text(abc, "abc"));
}

TEST(StringFormat, FormatReplacesAppendFormatAppends)
{
    String s("old");
    // Whatever the String held is replaced; append_format, next, puts its result behind the text.
    // In " %05.1f%%" the number 2.5 is filled with zeros to five places, 002.5, and %% gives a
    // single percent sign.
    s.format("%d-%s", 42, "x");
    EXPECT_TRUE(has_text(s, "42-x"));
    s.append_format(" %05.1f%%", 2.5);
    EXPECT_TRUE(has_text(s, "42-x 002.5%"));
    s.format("%s", "");
    EXPECT_TRUE(has_text(s, ""));
    // A formatted result of no characters frees the block, as assigning an empty text does.
    EXPECT_EQ(s.capacity(), 0);

    // Data passed as an argument is never read as a format.
    EXPECT_TRUE(has_text(format_string("[%s]", "100%d"), "[100%d]"));
    EXPECT_TRUE(has_text(format_string("%c%c", 'o', 'k'), "ok"));
    EXPECT_TRUE(has_text(format_string("%s", ""), ""));
}

TEST(StringFormat, ArgumentListForms)
{
    // The _v forms take a va_list, which exists only inside a function with variable arguments, so
    // these two wrap the calls. Each va_start has its va_end in the same function, after the
    // String has used the list.
    struct Helper {
        static void format(String& s, const char* format, ...)
        {
            va_list arguments;
            va_start(arguments, format);
            s.format_v(format, arguments);
            va_end(arguments);
        }
        static void append(String& s, const char* format, ...)
        {
            va_list arguments;
            va_start(arguments, format);
            s.append_format_v(format, arguments);
            va_end(arguments);
        }
    };
    String s("old");
    Helper::format(s, "%s=%d", "a", 1);
    EXPECT_TRUE(has_text(s, "a=1"));
    Helper::append(s, ", %s=%d", "b", 2);
    EXPECT_TRUE(has_text(s, "a=1, b=2"));
}

TEST(StringFormat, ResultsUpTo32767Characters)
{
    // The longest result one formatting call may give: the scratch area has to hold the terminator
    // too. One character more is an internal error, tried in InternalErrors.
    std::string longest = repeated('f', FORMAT_SCRATCH_SIZE - 1);
    String s;
    s.format("%s", longest.c_str());
    EXPECT_EQ(s.length(), 32767);
    EXPECT_EQ(format_string("%s", longest.c_str()).length(), 32767);
    s.append_format("%s", longest.c_str());
    // The limit holds for what a single call formats, not for the String it is appended to, which
    // reaches 65534 here.
    EXPECT_EQ(s.length(), 2 * 32767);
}

// Arguments and sources may be (part of) the String being changed.
TEST(StringAliasing, OperationsOnTheStringsOwnText)
{
    // The s inside these calls is the String being edited, so the argument changes or moves while
    // the edit runs. Inserting "abc" at 1 into itself must give a + abc + bc; opening the gap
    // first and then reading from the start would pick up gap bytes. In replace_all the search or
    // replacement text must likewise stay as it was at the call.
    std::vector<EditCase> cases = {
        {"abc", EDIT_VOID(append(s)), 0, "abcabc"},
        {"abc", EDIT_VOID(append(s.c_str() + 1, 1)), 0, "abcb"},
        {"abc", EDIT_VOID(insert(s.c_str(), 1)), 0, "aabcbc"},
        {"abc", EDIT_VOID(insert(s.c_str() + 2, 0)), 0, "cabc"},
        {"abc", EDIT(replace(0, 1, s.c_str() + 1)), 2, "bcbc"},
        {"abc", EDIT(replace_all("b", s.c_str())), 1, "aabcc"},
        {"abcb", EDIT(replace_all(s.c_str() + 3, "x")), 2, "axcx"},
        {"abc", EDIT_VOID(assign(s.c_str() + 1, 2)), 0, "bc"},
        {"abc", EDIT_VOID(assign(s.c_str(), 2)), 0, "ab"},
        {"abc", EDIT(mid(s, 2, 1)), true, "bc"},
        {"abc", EDIT_VOID(format("[%s]", s.c_str())), 0, "[abc]"},
        {"abc", EDIT_VOID(append_format("[%s]", s.c_str())), 0, "abc[abc]"},
    };
    run_edits(cases);

    // Appending itself to a String whose block must grow.
    std::string text = repeated('s', 34); // capacity 67
    String s(text.c_str());
    s.append(s);
    EXPECT_TRUE(has_text(s, (text + text).c_str()));
    String t(text.c_str());
    // The 4 characters from position 30 on go in at 2, and 38 fit the 67 bytes. The block stays,
    // but the source itself is shifted by the gap made for it.
    t.insert(t.c_str() + 30, 2);
    EXPECT_TRUE(has_text(t, repeated('s', 38).c_str()));

    // Assigning a part of a large block that shrinks.
    String u = with_capacity(2033);
    // 1990 % 26 is 14, so the part starts at 'o'. Ten characters call for a block of 10 + 33 = 43,
    // and the part lies far beyond the new length: it has to be saved before the large block is
    // given up.
    u.assign(u.c_str() + 1990, 10);
    EXPECT_TRUE(has_text(u, "opqrstuvwx"));
    EXPECT_EQ(u.capacity(), 43);
}

TEST(StringAppend, Assign)
{
    // The count is an upper bound and a 0 in the source ends the text earlier, so "ab\0cd" with 5
    // gives "ab". A null source is accepted with count 0; with count 3 it is an internal error.
    std::vector<EditCase> cases = {
        {"old", EDIT_VOID(assign("abcdef", 3)), 0, "abc"},
        {"old", EDIT_VOID(assign("ab\0cd", 5)), 0, "ab"},
        {"old", EDIT_VOID(assign("", 5)), 0, ""},
        {"old", EDIT_VOID(assign("abc", 0)), 0, ""},
        {"old", EDIT_VOID(assign("abc", -1)), 0, ""},
        {"old", EDIT_VOID(assign(nullptr, 0)), 0, ""},
        {"", EDIT_VOID(assign("abc", 3)), 0, "abc"},
    };
    run_edits(cases);
}

TEST(StringAppend, CopyTo)
{
    // max_count leaves out the terminator, so dest needs room for one byte more: 6 characters of
    // "abcdef" write 7 bytes.
    struct Case {
        const char* text;
        int max_count;
        bool result;
        const char* dest; // null: untouched
    };
    // The result is true when characters were copied. An empty String gives false yet writes an
    // empty text, while a count of 0 or below leaves dest untouched. A count of 100 does no harm
    // to the 8 bytes, because the copy ends with the text.
    const Case cases[] = {
        {"abcdef", 3, true, "abc"},
        {"abcdef", 6, true, "abcdef"},
        {"abcdef", 100, true, "abcdef"},
        {"", 5, false, ""},
        {"abcdef", 0, false, nullptr},
        {"abcdef", -1, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << ' ' << c.max_count);
        char dest[8];
        // Filling with '#' makes untouched bytes visible, and the 0 at the end keeps the array a
        // printable text even when copy_to writes nothing.
        std::memset(dest, '#', sizeof dest);
        dest[7] = 0;
        EXPECT_EQ(String(c.text).copy_to(dest, c.max_count), c.result);
        EXPECT_STREQ(dest, c.dest ? c.dest : "#######");
    }
    EXPECT_FALSE(String("abc").copy_to(nullptr, 5));
}

// --- Searching and comparing ---

TEST(StringSearch, FindVariants)
{
    struct Case {
        const char* text;
        const char* search;
        std::function<int(const String&)> find;
        int expected;
    };
// Like EDIT, but the String is passed as const, so a search that changed it would not compile.
#define FIND(call) #call, [](const String& s) { return s.call; }
    // Forward searches take a negative start as 0 and find nothing from the end on. rfind_char
    // goes the other way: a start beyond the text means its last character, and a negative one
    // finds nothing. An empty or null search text is never a match. find_number stops at a digit,
    // sign or point even when no digit follows, so "a.b" gives 1.
    const Case cases[] = {
        {"abcdef", FIND(find("", 0)), -1},
        {"abcdef", FIND(find(nullptr, 0)), -1},
        {"abcdef", FIND(find("cd", -4)), 2},
        {"abcdef", FIND(find("f", 6)), -1},
        {"abcdef", FIND(find("f", 5)), 5},
        {"abcdef", FIND(find("ef", 4)), 4},
        {"abcdef", FIND(find("efg", 4)), -1},
        {"abcdef", FIND(find("abcdefg", 0)), -1},
        {"abcdef", FIND(find("a", 1)), -1},
        {"abcABC", FIND(find("ABC", 0)), 3},
        {"abab", FIND(find("ab", 1)), 2},
        {"", FIND(find("a", 0)), -1},
        {"abcABC", FIND(find_no_case("abc", 1)), 3},
        {"abcABC", FIND(find_no_case("Bc", 0)), 1},
        {"abcABC", FIND(find_no_case("x", 0)), -1},
        {"abcABC", FIND(find_no_case("", 0)), -1},
        {"abcABC", FIND(find_no_case("C", 6)), -1},
        {"a{", FIND(find_no_case("[", 0)), -1},       // ASCII letters only
        {"\xE9t\xE9", FIND(find_no_case("\xC9", 0)), -1}, // no code-page folding
        {"banana", FIND(find_char('a', -3)), 1},
        {"banana", FIND(find_char('a', 2)), 3},
        {"banana", FIND(find_char('a', 6)), -1},
        {"banana", FIND(find_char('x', 0)), -1},
        {"banana", FIND(rfind_char('a', 100)), 5},
        {"banana", FIND(rfind_char('a', 4)), 3},
        {"banana", FIND(rfind_char('b', 0)), 0},
        {"banana", FIND(rfind_char('a', -1)), -1},
        {"banana", FIND(rfind_char('x', ALL_CHARS)), -1},
        {"", FIND(rfind_char('a', 100)), -1},
        {"path\\to/file", FIND(find_first_of("/\\", 0)), 4},
        {"path\\to/file", FIND(find_first_of("/\\", 5)), 7},
        {"path\\to/file", FIND(find_first_of("/\\", -9)), 4},
        {"path\\to/file", FIND(find_first_of("/\\", 12)), -1},
        {"path\\to/file", FIND(find_first_of("xyz", 0)), -1},
        {"Version 1,234", FIND(find_number(0)), 8},
        {"v-1", FIND(find_number(0)), 1},
        {"a.b", FIND(find_number(0)), 1},
        {"a+b", FIND(find_number(0)), 1},
        {"abc", FIND(find_number(0)), -1},
        {"1a2", FIND(find_number(1)), 2},
        {"7", FIND(find_number(-5)), 0},
        {"7", FIND(find_number(1)), -1},
    };
#undef FIND
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.text << "\"." << c.search);
        EXPECT_EQ(c.find(String(c.text)), c.expected);
    }
}

TEST(StringSearch, StartsWith)
{
    struct Case {
        const char* text;
        const char* prefix;
        int max_count;
        bool expected;
    };
    // The count limits how much of the prefix is compared, so "abX" passes with 2. A prefix of
    // nothing, be it null, empty or counted as 0 or less, is not a match, even for an empty
    // String.
    const Case cases[] = {
        {"abcdef", "abc", ALL_CHARS, true},
        {"abcdef", "abd", ALL_CHARS, false},
        {"abcdef", "abX", 2, true},
        {"abcdef", "abcdef", ALL_CHARS, true},
        {"abc", "abcd", ALL_CHARS, false},
        {"abc", "ABC", ALL_CHARS, false},
        {"abc", nullptr, ALL_CHARS, false},
        {"abc", "", ALL_CHARS, false},
        {"abc", "a", 0, false},
        {"abc", "a", -1, false},
        {"", "", ALL_CHARS, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << ' ' << (c.prefix ? c.prefix : "(null)"));
        EXPECT_EQ(String(c.text).starts_with(c.prefix, c.max_count), c.expected);
    }
    EXPECT_TRUE(String("abc").starts_with("ab"));
}

TEST(StringSearch, Comparisons)
{
    struct Case {
        const char* left;
        const char* right;
        int sign; // of compare_no_case
    };
    // The direction of folding decides the '_' row: as a capital, 'a' is 0x41 and lies below '_'
    // at 0x5F; as a small letter it would be 0x61 and the sign would turn round. A null text
    // compares like an empty one.
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"Program Files", "PROGRAM files", 0},
        {"abc", "abd", -1},
        {"b", "A", 1},
        {"", nullptr, 0},
        {"", "a", -1},
        {"ab", "a", 1},
        {"_", "a", 1},        // letters compare as capitals: '_' lies above 'A'..'Z'
        {"\xE9", "a", 1},     // bytes above 127 compare unsigned
        {"\xE9", "\xC9", 1},  // and are not folded
    };
    // Only the sign of compare_no_case is relied on, so other values are brought to -1, 0 or 1
    // first.
    auto sign = [](int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.left << " / " << (c.right ? c.right : "(null)"));
        EXPECT_EQ(sign(String(c.left).compare_no_case(c.right)), c.sign);
    }

    struct Equality {
        const char* left;
        const char* right;
        bool differ;
    };
    const Equality pairs[] = {
        {"abc", "abc", false}, {"abc", "abd", true}, {"ab", "abc", true},
        {"", "", false},       {"", "a", true},      {"abc", "ABC", true},
    };
    for (const Equality& p : pairs) {
        // Unlike compare_no_case, both operators tell "abc" from "ABC". They are tried together
        // because each must be the exact opposite of the other.
        EXPECT_EQ(String(p.left) != String(p.right), p.differ) << p.left << " / " << p.right;
        EXPECT_EQ(String(p.left) == String(p.right), !p.differ) << p.left << " / " << p.right;
    }
}

// --- Editing ---

TEST(StringEdit, InsertAndInsertFill)
{
    // A position outside the text is moved to the nearer end: -5 inserts in front, 99 behind.
    // Null, empty or counted as 0, the text inserts nothing. insert_fill ignores the character 0,
    // since a 0 in the middle would cut the text short of its length.
    std::vector<EditCase> cases = {
        {"abc", EDIT_VOID(insert("XY", 1)), 0, "aXYbc"},
        {"abc", EDIT_VOID(insert("XY", -5)), 0, "XYabc"},
        {"abc", EDIT_VOID(insert("XY", 99)), 0, "abcXY"},
        {"abc", EDIT_VOID(insert("XY", 3)), 0, "abcXY"},
        {"abc", EDIT_VOID(insert("XY", 1, 1)), 0, "aXbc"},
        {"abc", EDIT_VOID(insert("XY", 1, 0)), 0, "abc"},
        {"abc", EDIT_VOID(insert(nullptr, 1)), 0, "abc"},
        {"abc", EDIT_VOID(insert("", 1)), 0, "abc"},
        {"", EDIT_VOID(insert("XY", 0)), 0, "XY"},
        {"abc", EDIT_VOID(insert_fill('-', 3, 1)), 0, "a---bc"},
        {"abc", EDIT_VOID(insert_fill('-', 2, 10)), 0, "abc--"},
        {"abc", EDIT_VOID(insert_fill('-', 2, -1)), 0, "--abc"},
        {"abc", EDIT_VOID(insert_fill('-', 0, 1)), 0, "abc"},
        {"abc", EDIT_VOID(insert_fill('-', -2, 1)), 0, "abc"},
        {"abc", EDIT_VOID(insert_fill(0, 2, 1)), 0, "abc"},
        {"", EDIT_VOID(insert_fill(' ', 3, 0)), 0, "   "},
    };
    run_edits(cases);
}

TEST(StringEdit, EraseAndRemove)
{
    // A negative position uses up part of the count: erase(-2, 3) covers -2, -1 and 0, so just the
    // 'a' goes, and erase(-3, 2) ends before the text and does nothing. ALL_CHARS is not reduced
    // that way. erase returns whether something was removed, the remove functions how many
    // characters were.
    std::vector<EditCase> cases = {
        {"abcdef", EDIT(erase(-2, 3)), true, "bcdef"}, // count 3 - 2 from position 0
        {"abcdef", EDIT(erase(6, 1)), false, "abcdef"},
        {"abcdef", EDIT(erase(2, 2)), true, "abef"},
        {"abcdef", EDIT(erase(2, 100)), true, "ab"},
        {"abcdef", EDIT(erase(3, ALL_CHARS)), true, "abc"},
        {"abcdef", EDIT(erase(0, 6)), true, ""},
        {"abcdef", EDIT(erase(-1, ALL_CHARS)), true, ""},
        {"abcdef", EDIT(erase(1, 0)), false, "abcdef"},
        {"abcdef", EDIT(erase(-3, 2)), false, "abcdef"},
        {"", EDIT(erase(0, 1)), false, ""},
        {"a,b,,c", EDIT(remove_char(',')), 3, "abc"},
        {"abc", EDIT(remove_char('x')), 0, "abc"},
        {"aaa", EDIT(remove_char('a')), 3, ""},
        {"abc", EDIT(remove_char(0)), 0, "abc"},
        {"C:\\a b/c", EDIT(remove_chars("\\/ ")), 3, "C:abc"},
        {"abc", EDIT(remove_chars("")), 0, "abc"},
        {"abc", EDIT(remove_chars("cba")), 3, ""},
        {"", EDIT(remove_chars("a")), 0, ""},
    };
    run_edits(cases);
}

TEST(StringEdit, EditsInsideTheBlockKeepIt)
{
    String s = with_capacity(2033);
    const char* block = s.c_str();
    // 501 bytes would be below the bound of 1521 at which set_length changes the block, but
    // erasing in the middle closes the gap in place and does not apply that policy.
    EXPECT_TRUE(s.erase(10, 1500));
    EXPECT_EQ(s.length(), 500);
    // What is left is a to j followed by 490 characters from index 1510, a 'c'. The first ten hold
    // 3 of the letters, the 18 full rounds 54, and the remaining 22, from c to x, one more: 58.
    // For 'd' the same count gives 1 + 18 + 1 = 20.
    EXPECT_EQ(s.remove_chars("abc"), 58);
    EXPECT_EQ(s.remove_char('d'), 20);
    EXPECT_EQ(s.remove_chars("efghijklmnopqrstuvwxyz"), 422);
    EXPECT_TRUE(has_text(s, ""));
    // Removing characters down to none keeps the block, in contrast to erasing through the end.
    EXPECT_EQ(s.capacity(), 2033);
    EXPECT_EQ(s.c_str(), block);

    // Erasing through the end goes through set_length, which frees at position 0.
    String t("abcdef");
    t.erase(0, 10);
    EXPECT_EQ(t.capacity(), 0);
}

TEST(StringEdit, Replace)
{
    struct Case {
        const char* text;
        int pos;
        int count;
        const char* s;
        int result;
        const char* expected;
    };
    // The result is the length of the text put in, not the number of characters replaced, and it
    // is the same when the position is outside and nothing changes. Position 6, the length, is
    // still valid and appends. A count running past the end is clipped, a negative one other than
    // ALL_CHARS counts as 0.
    const Case cases[] = {
        {"abcdef", 6, 0, "xy", 2, "abcdefxy"},
        {"abcdef", 7, 1, "xy", 2, "abcdef"},
        {"abcdef", -1, 1, "xy", 2, "abcdef"},
        {"abcdef", 2, 100, "Z", 1, "abZ"},
        {"abcdef", 3, ALL_CHARS, "!", 1, "abc!"},
        {"abcdef", 1, 2, "XY", 2, "aXYdef"},   // same size
        {"abcdef", 1, 3, "X", 1, "aXef"},      // shorter
        {"abcdef", 1, 1, "XYZ", 3, "aXYZcdef"}, // longer
        {"abcdef", 2, -5, "--", 2, "ab--cdef"}, // no count: an insertion
        {"abcdef", 0, 0, "", 0, "abcdef"},
        {"abcdef", 0, -3, nullptr, 0, "abcdef"},
        {"abcdef", 2, 2, nullptr, 0, "abef"},   // no text: a deletion
        {"abcdef", 0, 6, "", 0, ""},
        {"", 0, 0, "new", 3, "new"},
        {"", 0, 5, "new", 3, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " replace(" << c.pos << ", " << c.count
                                          << ", " << (c.s ? c.s : "(null)") << ')');
        String s(c.text);
        EXPECT_EQ(s.replace(c.pos, c.count, c.s), c.result);
        EXPECT_TRUE(has_text(s, c.expected));
    }
}

TEST(StringEdit, ReplaceAll)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        int result;
        const char* expected;
    };
    // After a match the search goes on behind it, so "aaaa" holds two of "aa", at 0 and 2, not
    // three. An empty replacement deletes the matches, but a null one makes the call do nothing.
    // An empty search text has to be refused, as it would match everywhere without advancing.
    const Case cases[] = {
        {"aaa", "a", "aa", 3, "aaaaaa"}, // inserted text is not searched again
        {"aaaa", "aa", "a", 2, "aa"},
        {"a.b.c", ".", "", 2, "abc"},
        {"abab", "ab", "ba", 2, "baba"},
        {"%1 and %1", "%1", "C:\\Dir", 2, "C:\\Dir and C:\\Dir"},
        {"xyz", "q", "w", 0, "xyz"},
        {"abc", "", "x", 0, "abc"},
        {"abc", nullptr, "x", 0, "abc"},
        {"abc", "b", nullptr, 0, "abc"},
        {"", "a", "b", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << ' ' << (c.from ? c.from : "(null)") << " -> "
                                          << (c.to ? c.to : "(null)"));
        String s(c.text);
        EXPECT_EQ(s.replace_all(c.from, c.to), c.result);
        EXPECT_TRUE(has_text(s, c.expected));
    }
}

TEST(StringEdit, DeletingAtTheEnds)
{
    // Counts of 0 and below delete nothing; a count that covers the whole text empties it.
    // delete_ends takes its count from both sides, so 3 uses up all six characters.
    // take_first_char returns 0 for an empty String, which cannot be mistaken for a character of
    // the text.
    std::vector<EditCase> cases = {
        {"abcdef", EDIT_VOID(delete_left(2)), 0, "cdef"},
        {"abcdef", EDIT_VOID(delete_left(0)), 0, "abcdef"},
        {"abcdef", EDIT_VOID(delete_left(-1)), 0, "abcdef"},
        {"abcdef", EDIT_VOID(delete_left(6)), 0, ""},
        {"abcdef", EDIT_VOID(delete_right(2)), 0, "abcd"},
        {"abcdef", EDIT_VOID(delete_right(-2)), 0, "abcdef"},
        {"abcdef", EDIT_VOID(delete_right(ALL_CHARS)), 0, ""},
        {"abcdef", EDIT_VOID(delete_ends(1)), 0, "bcde"},
        {"abcdef", EDIT_VOID(delete_ends(3)), 0, ""},
        {"abc", EDIT(delete_first_char()), true, "bc"},
        {"", EDIT(delete_first_char()), false, ""},
        {"abc", EDIT(take_first_char()), 'a', "bc"},
        {"a", EDIT(take_first_char()), 'a', ""},
        {"", EDIT(take_first_char()), 0, ""},
    };
    run_edits(cases);

    String s("abcdef");
    s.delete_left(6);
    // Deleting everything frees the storage from either side, although the two functions shorten
    // the text at different ends.
    EXPECT_EQ(s.capacity(), 0);
    s = "abcdef";
    s.delete_right(6);
    EXPECT_EQ(s.capacity(), 0);
}

TEST(StringEdit, StrippingAndEnclosing)
{
    // A lone quote is both the first and the last character; strip_enclosing removes it once and
    // reports true. Stripping 0 from an empty String is false, even though first_char would return
    // 0 there. The prefix must fit completely, so "D" does not match "D:", but with a count of 2
    // the 'x' of "ABx" is not looked at.
    std::vector<EditCase> cases = {
        {"/a", EDIT(strip_first_char('/')), true, "a"},
        {"a/", EDIT(strip_first_char('/')), false, "a/"},
        {"", EDIT(strip_first_char(0)), false, ""},
        {"dir\\", EDIT(strip_last_char('\\')), true, "dir"},
        {"dir", EDIT(strip_last_char('\\')), false, "dir"},
        {"", EDIT(strip_last_char(0)), false, ""},
        {"\"a b\"", EDIT(strip_enclosing('"')), true, "a b"},
        {"\"", EDIT(strip_enclosing('"')), true, ""},
        {"\"\"", EDIT(strip_enclosing('"')), true, ""},
        {"\"a b", EDIT(strip_enclosing('"')), false, "\"a b"},
        {"a b\"", EDIT(strip_enclosing('"')), false, "a b\""},
        {"", EDIT(strip_enclosing(0)), false, ""},
        {"/a", EDIT(strip_first_char_of("/-")), true, "a"},
        {"-a", EDIT(strip_first_char_of("/-")), true, "a"},
        {"a", EDIT(strip_first_char_of("/-")), false, "a"},
        {"/a", EDIT(strip_first_char_of(nullptr)), false, "/a"},
        {"", EDIT(strip_first_char_of("/-")), false, ""},
        {"D:\\dir", EDIT(remove_prefix_no_case("d:")), true, "\\dir"},
        {"d:", EDIT(remove_prefix_no_case("D:")), true, ""},
        {"D", EDIT(remove_prefix_no_case("D:")), false, "D"},
        {"abc", EDIT(remove_prefix_no_case("ABx", 2)), true, "c"},
        {"abc", EDIT(remove_prefix_no_case("")), false, "abc"},
        {"abc", EDIT(remove_prefix_no_case(nullptr)), false, "abc"},
        {"abc", EDIT(remove_prefix_no_case("a", 0)), false, "abc"},
        {"a b", EDIT_VOID(enclose('"')), 0, "\"a b\""},
        {"", EDIT_VOID(enclose('"')), 0, "\"\""},
        {"ab", EDIT_VOID(enclose(0)), 0, "ab"},
    };
    run_edits(cases);

    // An emptied String (storage kept, length 0) has nothing to strip.
    String emptied("/x");
    emptied.set_char(0, 0);
    // The first byte of the block is 0, and a set searched with strchr would match it through the
    // set's own terminator. The length has to be looked at first.
    EXPECT_FALSE(emptied.strip_first_char_of("/"));
}

TEST(StringEdit, Trimming)
{
    // The result counts the characters removed: " \t x \r\n" loses three in front and three
    // behind, so 6. In "1.500" the trimming stops at the 5, and an 'a' between other characters is
    // not reached. A null or empty set trims nothing.
    std::vector<EditCase> cases = {
        {" \t x \r\n", EDIT(trim()), 6, "x"},
        {"  a ", EDIT(trim_left()), 2, "a "},
        {"  a ", EDIT(trim_right()), 1, "  a"},
        {"a b", EDIT(trim()), 0, "a b"},
        {" \r\n\t", EDIT(trim()), 4, ""},
        {"", EDIT(trim()), 0, ""},
        {"\v\fa", EDIT(trim_left()), 0, "\v\fa"}, // only blank, CR, LF and TAB
        {"\\\\server/", EDIT(trim_left_chars("/\\")), 2, "server/"},
        {"C:\\dir\\/", EDIT(trim_right_chars("/\\")), 2, "C:\\dir"},
        {"abc", EDIT(trim_left_chars(nullptr)), 0, "abc"},
        {"abc", EDIT(trim_right_chars("")), 0, "abc"},
        {"1.500", EDIT(trim_right_char('0')), 2, "1.5"},
        {"xxx", EDIT(trim_right_char('x')), 3, ""},
        {"xax", EDIT(trim_right_char('a')), 0, "xax"},
        {"", EDIT(trim_right_char('x')), 0, ""},
    };
    run_edits(cases);
}

// --- Taking parts ---

TEST(StringParts, MidAndExtract)
{
    struct MidCase {
        int count;
        int start;
        bool result;
        const char* out;
    };
    // The count comes before the start in mid. A start at the length or below 0 gives false, as
    // does a count of 0 or -1; ALL_CHARS is a value apart from -1 and takes the rest of the text.
    // A count past the end is clipped.
    const MidCase mids[] = {
        {10, 4, true, "ef"},  {1, 6, false, ""},  {2, -1, false, ""},
        {3, 0, true, "abc"},  {0, 0, false, ""},  {ALL_CHARS, 2, true, "cdef"},
        {-1, 2, false, ""},   {1, 5, true, "f"},
    };
    const String abcdef("abcdef");
    for (const MidCase& c : mids) {
        SCOPED_TRACE(::testing::Message() << "mid(out, " << c.count << ", " << c.start << ')');
        // The earlier content shows that a failed mid empties out instead of leaving a stale text
        // for the caller.
        String out("previous");
        EXPECT_EQ(abcdef.mid(out, c.count, c.start), c.result);
        EXPECT_TRUE(has_text(out, c.out));
    }
    String out("previous");
    EXPECT_FALSE(String().mid(out, 1, 0));
    EXPECT_TRUE(has_text(out, ""));

    struct ExtractCase {
        int pos;
        int count;
        const char* result;
        const char* rest;
    };
    // Position -2 with count 3 gives nothing here, while erase with the same numbers removes the
    // first character. The two must not be exchanged without a check of the position.
    const ExtractCase extracts[] = {
        {1, 2, "bc", "adef"},
        {4, 10, "ef", "abcd"},
        {0, 6, "abcdef", ""},
        {6, 1, "", "abcdef"},
        {2, 0, "", "abcdef"},
        {-2, 3, "", "abcdef"}, // a bad position hands out nothing and erases nothing
    };
    for (const ExtractCase& c : extracts) {
        SCOPED_TRACE(::testing::Message() << "extract(" << c.pos << ", " << c.count << ')');
        String s("abcdef");
        EXPECT_TRUE(has_text(s.extract(c.pos, c.count), c.result));
        EXPECT_TRUE(has_text(s, c.rest));
    }
}

TEST(StringParts, TakeLine)
{
    struct Case {
        const char* text;
        std::vector<const char*> lines; // taken until the String is empty
    };
    // A CR and an LF next to each other, in either order, make one line end, so "\n\rx" has a
    // single empty line in front of the x. In "a\n\r\nb" the pair \n\r is taken first and the last
    // \n ends an empty line. A line end at the very end does not add another line.
    const Case cases[] = {
        {"one\r\ntwo", {"one", "two"}},
        {"\n\rx", {"", "x"}},
        {"last", {"last"}},
        {"a\rb\nc\r\n\r\nd", {"a", "b", "c", "", "d"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"x\n", {"x"}},
        {"\r", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        String s(c.text);
        std::vector<std::string> lines;
        // The bound of 10 ends the loop even if take_line should fail to remove anything.
        while (!s.is_empty() && lines.size() < 10)
            lines.push_back(s.take_line().c_str());
        EXPECT_EQ(lines, std::vector<std::string>(c.lines.begin(), c.lines.end()));
        // Taking the last line has to free the block, like other operations that remove the whole
        // text.
        EXPECT_EQ(s.capacity(), 0);
    }

    String s("one\r\ntwo");
    s.take_line();
    EXPECT_TRUE(has_text(s, "two"));
    String none;
    EXPECT_TRUE(has_text(none.take_line(), ""));
    EXPECT_TRUE(has_text(none, ""));
}

TEST(StringParts, TakeQuoted)
{
    struct Case {
        const char* text;
        int pos;
        const char* item;
        const char* rest;
    };
    // The position must be that of an opening quote, otherwise nothing is taken and the text
    // stays. Inside, two quotes stand for one, and the end of the text closes an item that has no
    // closing quote: "\"ab\"\"" gives ab and a quote. The removed part includes the outer quotes
    // but not the blanks around them, hence two blanks in "a  d".
    const Case cases[] = {
        {"a \"b\"\"c\" d", 2, "b\"c", "a  d"},
        {"\"x", 0, "x", ""},
        {"\"a b\" c", 0, "a b", " c"},
        {"\"\"", 0, "", ""},
        {"\"\"\"\"", 0, "\"", ""},
        {"x\"a\"\"\"", 1, "a\"", "x"},
        {"\"ab\"\"", 0, "ab\"", ""}, // a doubled quote does not close
        {"abc", 0, "", "abc"},
        {"\"abc\"", 1, "", "\"abc\""},
        {"\"abc\"", 5, "", "\"abc\""},
        {"\"abc\"", -1, "", "\"abc\""},
        {"", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " take_quoted(" << c.pos << ')');
        String s(c.text);
        EXPECT_TRUE(has_text(s.take_quoted(c.pos), c.item));
        EXPECT_TRUE(has_text(s, c.rest));
    }
}

// --- Conversion ---

TEST(StringConversion, Numbers)
{
    struct IntCase {
        const char* text;
        int expected;
    };
    // The conversion starts at the first place that looks like a number, skips text before it and
    // drops commas between digits: "1,000,000" is one million. Digits behind a point are cut off,
    // not rounded, so 1.9 gives 1. Text without a number gives 0, the same as a real 0.
    const IntCase ints[] = {
        {"Version 1,234", 1234}, {"abc", 0},         {"-12x", -12},   {"v 1.9", 1},
        {".5", 0},               {"x+7", 7},         {"1,000,000", 1000000},
        {"", 0},                 {"  42", 42},       {"-", 0},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(String(c.text).to_int(), c.expected) << c.text;

    struct DoubleCase {
        const char* text;
        int start;
        double expected;
    };
    // The start decides which number is met: from 3, the blank behind "2.5", the next is 3.75, but
    // from 2 it is the 5 of the first number, read as 5.0. A start below 0 counts as 0, and one at
    // the end finds nothing.
    const DoubleCase doubles[] = {
        {"Release 2.5 beta", 0, 2.5},
        {"2.5 and 3.75", 3, 3.75},
        {"2.5 and 3.75", 2, 5.0},
        {"2.5", -3, 2.5},
        {"1,234.5", 0, 1234.5},
        {"no number", 0, 0.0},
        {"2.5", 3, 0.0},
        {"", 0, 0.0},
    };
    for (const DoubleCase& c : doubles)
        EXPECT_DOUBLE_EQ(String(c.text).to_double(c.start), c.expected) << c.text << ' ' << c.start;

    struct AtCase {
        const char* text;
        int pos;
        int expected;
    };
    // to_int_at reads at the given position and does not search onwards: "a42b" gives 42 from 1
    // but 0 from 0. Blanks are skipped, and a comma ends the number, so "1,234" is 1 here and 1234
    // in to_int. INT_MIN marks a position outside the text, which keeps it apart from a 0 that was
    // read.
    const AtCase ats[] = {
        {"12", 10, INT_MIN}, {"12", -1, INT_MIN}, {"12", 2, INT_MIN}, {"", 0, INT_MIN},
        {"a42b", 1, 42},     {"a42b", 0, 0},      {"1,234", 0, 1},    {"x -5", 1, -5},
    };
    for (const AtCase& c : ats)
        EXPECT_EQ(String(c.text).to_int_at(c.pos), c.expected) << c.text << ' ' << c.pos;
    EXPECT_EQ(STRING_NO_NUMBER, INT_MIN);
}

// --- Free functions ---

TEST(StringFreeFunctions, CharacterClasses)
{
    struct Case {
        char c;
        bool digit, alpha, space;
        char upper;
    };
    // The rows take the ends of each range and the characters just outside: '/' and ':' around the
    // digits, '@' and '[' around the capitals, '`' and '{' around the small letters. A comparison
    // off by one shows up in one of them. Bytes above 127 guard against tables that depend on the
    // locale.
    const Case cases[] = {
        {'0', true, false, false, '0'},   {'9', true, false, false, '9'},
        {'/', false, false, false, '/'},  {':', false, false, false, ':'},
        {'a', false, true, false, 'A'},   {'z', false, true, false, 'Z'},
        {'A', false, true, false, 'A'},   {'Z', false, true, false, 'Z'},
        {'@', false, false, false, '@'},  {'[', false, false, false, '['},
        {'`', false, false, false, '`'},  {'{', false, false, false, '{'},
        {' ', false, false, true, ' '},   {'\t', false, false, true, '\t'},
        {'\r', false, false, true, '\r'}, {'\n', false, false, true, '\n'},
        {'\v', false, false, false, '\v'}, {'\f', false, false, false, '\f'},
        {'\0', false, false, false, '\0'},
        {'\xE9', false, false, false, '\xE9'}, // no code-page letters
        {'\xA0', false, false, false, '\xA0'},
    };
    for (const Case& c : cases) {
        // Traced as a number, since several of the characters would not be visible in a message.
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(is_digit(c.c), c.digit);
        EXPECT_EQ(is_alpha(c.c), c.alpha);
        EXPECT_EQ(is_space(c.c), c.space);
        EXPECT_EQ(to_upper(c.c), c.upper);
    }
}

TEST(StringFreeFunctions, TextFunctions)
{
    EXPECT_EQ(str_last_char("abc"), 'c');
    EXPECT_EQ(str_last_char(""), 0);

    struct CopyCase {
        const char* src;
        int n;
        const char* expected; // the 8 bytes of dest, '#' where untouched
    };
    // n bytes and a terminator are written, whatever the length of the source, so dest needs n + 1
    // bytes: "ab" with 5 writes 6 and leaves the last two. A negative n counts as 0 and writes the
    // terminator alone.
    const CopyCase copies[] = {
        {"abcdef", 3, "abc\0####"},
        {"ab", 5, "ab\0\0\0\0##"}, // padded up to n, terminated at n
        {"abcdef", 6, "abcdef\0#"},
        {"abc", 0, "\0#######"},
        {"abc", -2, "\0#######"},
        {"", 2, "\0\0\0#####"},
    };
    for (const CopyCase& c : copies) {
        SCOPED_TRACE(::testing::Message() << c.src << ' ' << c.n);
        char dest[8];
        std::memset(dest, '#', sizeof dest);
        str_copy_n(dest, c.src, c.n);
        // Compared as 8 raw bytes, because a text comparison would stop at the first 0 and miss
        // both the padding and the untouched bytes.
        EXPECT_EQ(std::memcmp(dest, c.expected, sizeof dest), 0) << std::string(dest, 8);
    }

    struct DeleteCase {
        const char* s;
        int n;
        const char* expected;
    };
    const DeleteCase deletes[] = {
        {"abcdef", 2, "cdef"}, {"abcdef", 0, "abcdef"}, {"abcdef", -1, "abcdef"},
        {"abcdef", 6, ""},     {"abcdef", 100, ""},     {"", 1, ""},
    };
    for (const DeleteCase& c : deletes) {
        char s[16];
        // The function edits in place and literals may not be written to, so each row works on a
        // copy in an array that holds the longest text here.
        std::strcpy(s, c.s);
        str_delete(s, c.n);
        EXPECT_STREQ(s, c.expected) << c.s << ' ' << c.n;
    }

    struct RemoveCase {
        const char* s;
        const char* set;
        int removed;
        const char* expected;
    };
    // Characters of the set are dropped wherever they stand and the rest moves up, with the
    // terminator behind it. An empty set removes nothing, though a null one is an internal error.
    const RemoveCase removes[] = {
        {"a-b_c-", "-_", 3, "abc"}, {"abc", "", 0, "abc"}, {"abc", "xyz", 0, "abc"},
        {"aaa", "a", 3, ""},        {"", "a", 0, ""},
    };
    for (const RemoveCase& c : removes) {
        char s[16];
        std::strcpy(s, c.s);
        EXPECT_EQ(str_remove_chars(s, c.set), c.removed) << c.s;
        EXPECT_STREQ(s, c.expected) << c.s;
    }
}

TEST(StringFreeFunctions, PreviewOfAFailedAllocation)
{
    struct Case {
        std::string text;
        std::string preview;
    };
    const std::string digits = "0123456789012345678901234567890123456789012345";
    // Up to 38 characters are shown whole. From 39 on the first 36 are kept and three points
    // added, which makes 39 characters and with the terminator 40 bytes, the most a preview takes
    // up in these rows.
    const Case cases[] = {
        {"", ""},
        {"short", "short"},
        {digits.substr(0, 38), digits.substr(0, 38)},
        {digits.substr(0, 39), digits.substr(0, 36) + "..."},
        {digits, digits.substr(0, 36) + "..."},
    };
    for (const Case& c : cases) {
        char preview[STRING_PREVIEW_SIZE];
        string_preview(c.text.c_str(), preview);
        EXPECT_EQ(std::string(preview), c.preview) << c.text;
    }
    // Filled beforehand, so that the check shows a null text being written as an empty preview and
    // not merely skipped.
    char preview[STRING_PREVIEW_SIZE] = "stale";
    string_preview(nullptr, preview);
    EXPECT_STREQ(preview, "");
}

// --- Internal and fatal errors ---

#ifdef HAVE_EXPECT_FATAL

// The internal-error frame names this module's source file and a line.
#define STRING_INTERNAL_ERROR "string\\.cpp [0-9]+\r\n\r\nPress any key to exit\\.\r\n"

// Supplies the null format as a function result, so that no literal null stands in the calls for
// compile-time format checks to object to.
const char* missing_format()
{
    return nullptr;
}

TEST(StringErrors, InternalErrors)
{
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    // Static, so that the lambdas can use them without a capture. just_too_long has 32768
    // characters, one more than the longest result accepted in ResultsUpTo32767Characters.
    static const std::string too_long = repeated('x', 40000);
    static const std::string just_too_long = repeated('x', FORMAT_SCRATCH_SIZE);
    // Each row is a call that must end the program. Null texts count as errors even where nothing
    // would be done with them, as with count 0 or on a String without storage. The growth rows
    // start from a length that set_length still accepts, so it is the following operation that
    // crosses the limit.
    const Case cases[] = {
        {"set_length above the limit", [] { String().set_length(STRING_MAX_LENGTH + 1); }},
        {"append null", [] { String("a").append(nullptr); }},
        {"append null, count 0", [] { String().append(nullptr, 0); }},
        {"append_char beyond the limit",
         [] {
             String s;
             s.set_length(STRING_MAX_LENGTH);
             s.append_char('x');
         }},
        {"insert beyond the limit",
         [] {
             String s;
             s.set_length(STRING_MAX_LENGTH);
             s.insert("ab", 0);
         }},
        {"insert_fill of all characters", [] { String("abc").insert_fill('x', ALL_CHARS, 1); }},
        {"insert_fill beyond the limit",
         [] {
             String s;
             // One below the limit, so 2 more characters end one above it; a check that looks at
             // the old length alone would let them through.
             s.set_length(STRING_MAX_LENGTH - 1);
             s.insert_fill('x', 2, 0);
         }},
        {"replace beyond the limit",
         [] {
             String s;
             s.set_length(STRING_MAX_LENGTH);
             // One character is replaced by two, so the text grows by one although the old
             // character goes. The check has to work on the resulting length.
             s.replace(0, 1, "ab");
         }},
        {"concatenation beyond the limit",
         [] {
             String s;
             s.set_length(STRING_MAX_LENGTH);
             String t = s + 'x';
         }},
        {"text assigned above the limit, then grown",
         [] {
             std::string big = repeated('b', STRING_MAX_LENGTH + 1);
             String s(big.c_str());
             // Construction from text has no limit, so the String is already too long when this
             // call comes, and any growth through the normal path is stopped.
             s.append_char('x');
         }},
        {"format of 40000 characters", [] { String().format("%s", too_long.c_str()); }},
        {"append_format of 40000 characters", [] { String("a").append_format("%s", too_long.c_str()); }},
        {"format_string of 40000 characters", [] { format_string("%s", too_long.c_str()); }},
        {"format of 32768 characters", [] { String().format("%s", just_too_long.c_str()); }},
        {"format without a format", [] { String().format(missing_format(), 1); }},
        {"append_format without a format", [] { String().append_format(missing_format(), 1); }},
        {"format_string without a format", [] { format_string(missing_format(), 1); }},
        {"find_first_of null set", [] { String("a").find_first_of(nullptr, 0); }},
        {"find_first_of empty set", [] { String("a").find_first_of("", 0); }},
        {"remove_chars null set", [] { String("a").remove_chars(nullptr); }},
        {"remove_chars null set without storage", [] { String().remove_chars(nullptr); }},
        {"assign null", [] { String().assign(nullptr, 3); }},
        {"str_last_char null", [] { str_last_char(nullptr); }},
        {"str_copy_n null dest", [] { str_copy_n(nullptr, "a", 1); }},
        {"str_copy_n null src",
         [] {
             char dest[4];
             str_copy_n(dest, nullptr, 1);
         }},
        {"str_delete null", [] { str_delete(nullptr, 1); }},
        {"str_remove_chars null text", [] { str_remove_chars(nullptr, "a"); }},
        {"str_remove_chars null set",
         [] {
             char s[] = "abc";
             str_remove_chars(s, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pattern leaves the line number in the message open, so string.cpp may change without
        // breaking these cases.
        EXPECT_FATAL(c.run(), STRING_INTERNAL_ERROR);
    }
}

TEST(StringErrors, IndexOutOfRange)
{
    // Where set_char returns false and char_at gives 0, operator[] ends the program and shows the
    // index and the text. The index equal to the length is refused, as writing there would replace
    // the terminator. Brackets are escaped because the expected message is a pattern.
    EXPECT_FATAL(
        {
            String s("abc");
            s[3] = 'x';
        },
        "String\\[3\\] \"abc\"\r\n\r\nPress any key to exit\\.\r\n");
    // The const operator is a separate overload and needs its own check, here with an index below
    // 0.
    EXPECT_FATAL(
        {
            const String s("abc");
            char c = s[-1];
            (void)c;
        },
        "String\\[-1\\] \"abc\"\r\n");
    // Without storage the text is the shared empty_text, so a write let through here would change
    // it for all empty Strings.
    EXPECT_FATAL(
        {
            String s;
            s[0] = 'x';
        },
        "String\\[0\\] \"\"\r\n");
    // The block still has 36 bytes, but the length is 0: the index is checked against the length,
    // not the capacity.
    EXPECT_FATAL(
        {
            String s("abc");
            s.set_char(0, 0); // emptied, storage kept
            s[0] = 'x';
        },
        "String\\[0\\] \"\"\r\n");
}

#endif // HAVE_EXPECT_FATAL

} // namespace
