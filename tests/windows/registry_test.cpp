// The registry module against Wine's real registry. Each test works in a key of
// its own, HKCU\Software\QuorvaneTests\<test name>, which it prepares and removes
// directly through the system, so that the module is never used to check itself.
#include "system/registry.h"

#include "captured_run.h"
#include "raw_registry.h"
#include "tests/common/console_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the registry module by calling it on one side and reading or writing the same keys
// straight through the system on the other. Module state is shared by the whole process: a current
// key, a stack of the keys that were current before it, and a replaceable call that creates or
// opens keys. A successful open pushes the old current key and a close pops it, so a test has to
// balance the two; the fixture checks this before and after the test body. Calls that end the
// program cannot run in the test process, so the last test starts itself again as a child for each
// and compares the child's output.
const std::string TESTS_KEY = "Software\\QuorvaneTests";

// The fixture gives a test its own key and two ways to reach it: raw_* helpers go to the system,
// open() goes through the module. All of them build their paths with path(), so both sides mean
// the same key.
class RegistryTest : public ::testing::Test {
protected:
    // The order matters: leftovers are deleted first, because an earlier run may have ended before
    // its TearDown, and the key is created afresh last. A failed ASSERT here returns early and the
    // test body is skipped, so no test starts with a key already current.
    void SetUp() override
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // For the test DeleteValue this gives "RegistryTest.DeleteValue", and so the key
        // Software\QuorvaneTests\RegistryTest.DeleteValue. Two tests never share a key, since the
        // suite and test name together are unique.
        name_ = std::string(test->test_suite_name()) + "." + test->name();
        key_path_ = TESTS_KEY + "\\" + name_;
        raw_delete_tree(HKEY_CURRENT_USER, key_path_);
        ASSERT_TRUE(reg_current_key == nullptr);
        ASSERT_TRUE(reg_key_stack.is_empty());
        raw_create("");
    }

    void TearDown() override
    {
        // Every test leaves the module as it found it: no key current.
        EXPECT_TRUE(reg_current_key == nullptr);
        // The count is checked before the loop below empties the stack; afterwards it would be 0
        // whatever the test had done.
        EXPECT_EQ(0, reg_key_stack.count());
        // A test that failed half way can leave keys open. They are closed here so that the next
        // test starts clean, and the loop asks the stack first because reg_close on an empty stack
        // ends the program.
        while (!reg_key_stack.is_empty())
            reg_close();
        reg_set_create_key_call(nullptr);
        raw_delete_tree(HKEY_CURRENT_USER, key_path_);
        HKEY key = nullptr;
        // RegOpenKeyExA only opens, so it fails for a missing key. A check through RegCreateKeyExA
        // would make the very key it looks for.
        EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, key_path_.c_str(), 0, KEY_READ, &key))
            << "test key left behind";
    }

    // The path of a key below the test's key ("" for the test's key itself).
    std::string path(const std::string& sub) const
    {
        return sub.empty() ? key_path_ : key_path_ + "\\" + sub;
    }

    // The same below Software, as the software operations take it.
    std::string software_name(const std::string& sub) const
    {
        return path(sub).substr(std::strlen("Software\\"));
    }

    void raw_create(const std::string& sub) { raw_create_key(HKEY_CURRENT_USER, path(sub)); }

    bool raw_exists(const std::string& sub) const { return raw_key_exists(HKEY_CURRENT_USER, path(sub)); }

    void raw_set(const std::string& sub, const std::string& name, DWORD type, const std::string& bytes)
    {
        raw_set_value(HKEY_CURRENT_USER, path(sub), name, type, bytes);
    }

    RawValue raw_get(const std::string& sub, const std::string& name) const
    {
        return raw_value(HKEY_CURRENT_USER, path(sub), name);
    }

    // Opens the test's key (or a key below it) through the module.
    bool open(const std::string& sub = "") { return reg_open(REG_CURRENT_USER, path(sub).c_str()); }

    std::string name_;
    std::string key_path_;
};

// The bytes as they lie in memory, low byte first on Windows: 0x12345678 gives 78 56 34 12, which
// is also how REG_DWORD data is stored.
std::string dword_bytes(DWORD value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Takes the length from the String rather than stopping at the first 0 byte, so a 0 byte wrongly
// kept inside a result makes the comparison fail instead of being hidden.
std::string text(const String& s)
{
    return std::string(s.c_str(), s.length());
}

// --- reading values --------------------------------------------------------------

TEST_F(RegistryTest, ReadsGiveTheValueOnlyForItsExactTypeAndSize)
{
    // The default must differ from every number stored below; only then does getting it back prove
    // that the value was refused. NO_TEXT does the same for texts.
    const DWORD NO_NUMBER = 0xDEADBEEF;
    const char* NO_TEXT = "<default>";
    struct Case {
        const char* name;
        DWORD type;
        std::string bytes;
        DWORD number;      // what reg_get_dword gives
        std::string text;  // what reg_get_string gives
    };
    // Byte counts include the terminating 0: "hello world" has 11 characters and is stored as 12
    // bytes. A number must be REG_DWORD with exactly 4 bytes, so 2 and 8 bytes give the default,
    // as do 4 bytes of REG_BINARY. A text must be REG_SZ but is read leniently: with no bytes at
    // all it is empty, without a final 0 it is whole, and it ends at the first 0 inside, so ab\0cd
    // gives "ab".
    const Case cases[] = {
        {"number", REG_DWORD, dword_bytes(0x12345678), 0x12345678, NO_TEXT},
        {"zero", REG_DWORD, dword_bytes(0), 0, NO_TEXT},
        {"number as text", REG_SZ, std::string("42", 3), NO_NUMBER, "42"},
        {"number of 2 bytes", REG_DWORD, std::string("\x01\x02", 2), NO_NUMBER, NO_TEXT},
        {"number of 8 bytes", REG_DWORD, dword_bytes(7) + dword_bytes(9), NO_NUMBER, NO_TEXT},
        {"binary of 4 bytes", REG_BINARY, dword_bytes(5), NO_NUMBER, NO_TEXT},
        {"text", REG_SZ, std::string("hello world", 12), NO_NUMBER, "hello world"},
        {"empty text", REG_SZ, std::string("", 1), NO_NUMBER, ""},
        {"text of no bytes", REG_SZ, std::string(), NO_NUMBER, ""},
        {"text without its NUL", REG_SZ, "abc", NO_NUMBER, "abc"},
        {"text with a NUL inside", REG_SZ, std::string("ab\0cd", 6), NO_NUMBER, "ab"},
        {"long text", REG_SZ, std::string(5000, 'x') + '\0', NO_NUMBER, std::string(5000, 'x')},
        {"expandable text", REG_EXPAND_SZ, std::string("%TEMP%", 7), NO_NUMBER, NO_TEXT},
        {"text list", REG_MULTI_SZ, std::string("a\0b\0", 5), NO_NUMBER, NO_TEXT},
    };
    for (const Case& c : cases)
        raw_set("", c.name, c.type, c.bytes);

    ASSERT_TRUE(open());
    // Both readers are tried on every value, so a case also shows that the reader of the other
    // type refuses it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.number, reg_get_dword(c.name, NO_NUMBER));
        EXPECT_EQ(c.text, text(reg_get_string(c.name, NO_TEXT)));
    }
    EXPECT_EQ(NO_NUMBER, reg_get_dword("missing", NO_NUMBER));
    EXPECT_EQ(NO_TEXT, text(reg_get_string("missing", NO_TEXT)));
    // A null default is allowed and comes back as an empty String.
    EXPECT_EQ("", text(reg_get_string("missing", nullptr)));
    reg_close();
}

// A text longer than any String may be is unreadable, not a reason to end the program.
TEST_F(RegistryTest, TextTooLongForAStringGivesTheDefault)
{
    // The two lengths lie on either side of the limit: 5 characters above STRING_MAX_LENGTH gives
    // the default, 1 below it is read whole. Only the length is compared for the second, which
    // keeps a failure message short.
    raw_set("", "huge", REG_SZ, std::string(STRING_MAX_LENGTH + 5, 'q') + '\0');
    raw_set("", "largest", REG_SZ, std::string(STRING_MAX_LENGTH - 1, 'q') + '\0');
    ASSERT_TRUE(open());
    EXPECT_EQ("<default>", text(reg_get_string("huge", "<default>")));
    EXPECT_EQ(STRING_MAX_LENGTH - 1, reg_get_string("largest", "<default>").length());
    reg_close();
}

// --- writing and deleting values ---------------------------------------------------

TEST_F(RegistryTest, SetStringStoresTheTextWithItsNul)
{
    ASSERT_TRUE(open());
    EXPECT_TRUE(reg_set_string("name", "Hello Product", 0));
    EXPECT_TRUE(reg_set_string("empty", "", 0));
    // The option matters only for an empty or null text; "kept" is stored as if it were not given.
    EXPECT_TRUE(reg_set_string("flagged", "kept", REG_DELETE_IF_EMPTY));
    reg_close();

    RawValue name = raw_get("", "name");
    EXPECT_TRUE(name.exists);
    EXPECT_EQ(DWORD(REG_SZ), name.type);
    // 13 characters and the terminating 0 make 14 bytes. The count is given because std::string
    // built from the literal alone would stop before the 0.
    EXPECT_EQ(std::string("Hello Product", 14), name.bytes);

    RawValue empty = raw_get("", "empty");
    EXPECT_TRUE(empty.exists);
    EXPECT_EQ(DWORD(REG_SZ), empty.type);
    EXPECT_EQ(std::string("", 1), empty.bytes); // one NUL byte

    EXPECT_EQ(std::string("kept", 5), raw_get("", "flagged").bytes);
}

// With REG_DELETE_IF_EMPTY an empty text and a null one both mean "delete". Without the option ""
// is stored as a value of one 0 byte, and null ends the program.
TEST_F(RegistryTest, SetStringWithDeleteIfEmptyRemovesTheValue)
{
    raw_set("", "by empty text", REG_SZ, std::string("old", 4));
    raw_set("", "by null text", REG_SZ, std::string("old", 4));
    ASSERT_TRUE(open());
    EXPECT_TRUE(reg_set_string("by empty text", "", REG_DELETE_IF_EMPTY));
    EXPECT_TRUE(reg_set_string("by null text", nullptr, REG_DELETE_IF_EMPTY));
    // The deletion's own result: there was nothing to delete.
    EXPECT_FALSE(reg_set_string("never there", "", REG_DELETE_IF_EMPTY));
    reg_close();
    EXPECT_FALSE(raw_get("", "by empty text").exists);
    EXPECT_FALSE(raw_get("", "by null text").exists);
    EXPECT_FALSE(raw_get("", "never there").exists);
}

// Zero is the number's "empty": it deletes the value when REG_DELETE_IF_EMPTY is given and is
// stored as four 0 bytes otherwise. Unlike reg_set_string, the result does not tell whether there
// was a value to delete.
TEST_F(RegistryTest, SetDwordStoresFourBytesOrDeletesAZero)
{
    raw_set("", "count", REG_DWORD, dword_bytes(3));
    ASSERT_TRUE(open());
    EXPECT_TRUE(reg_set_dword("number", 0xCAFE, 0));
    EXPECT_TRUE(reg_set_dword("plain zero", 0, 0));
    EXPECT_TRUE(reg_set_dword("flagged", 2, REG_DELETE_IF_EMPTY));
    EXPECT_TRUE(reg_set_dword("count", 0, REG_DELETE_IF_EMPTY));
    // true also when there was no value to delete.
    EXPECT_TRUE(reg_set_dword("never there", 0, REG_DELETE_IF_EMPTY));
    reg_close();

    RawValue number = raw_get("", "number");
    EXPECT_EQ(DWORD(REG_DWORD), number.type);
    EXPECT_EQ(dword_bytes(0xCAFE), number.bytes);
    EXPECT_EQ(dword_bytes(0), raw_get("", "plain zero").bytes);
    EXPECT_EQ(dword_bytes(2), raw_get("", "flagged").bytes);
    EXPECT_FALSE(raw_get("", "count").exists);
    EXPECT_FALSE(raw_get("", "never there").exists);
}

// The second deletion is false because the value has gone by then. A null name is also just false
// here, while the functions that read and set values end the program on one.
TEST_F(RegistryTest, DeleteValue)
{
    raw_set("", "doomed", REG_SZ, std::string("x", 2));
    ASSERT_TRUE(open());
    EXPECT_TRUE(reg_delete_value("doomed"));
    EXPECT_FALSE(reg_delete_value("doomed"));
    EXPECT_FALSE(reg_delete_value(nullptr));
    reg_close();
    EXPECT_FALSE(raw_get("", "doomed").exists);
}

TEST_F(RegistryTest, WithNoKeyCurrentReadsGiveDefaultsAndTheRestFalse)
{
    ASSERT_TRUE(reg_current_key == nullptr);
    EXPECT_EQ(77u, reg_get_dword("any", 77));
    EXPECT_EQ("fallback", text(reg_get_string("any", "fallback")));
    EXPECT_FALSE(reg_set_dword("any", 1, 0));
    // False here, although with a key current the same call is true even for a value that never
    // existed. Having no current key is the failure, not the missing value.
    EXPECT_FALSE(reg_set_dword("any", 0, REG_DELETE_IF_EMPTY));
    EXPECT_FALSE(reg_set_string("any", "text", 0));
    EXPECT_FALSE(reg_set_string("any", "", REG_DELETE_IF_EMPTY));
    EXPECT_FALSE(reg_delete_value("any"));
    EXPECT_FALSE(reg_open_subkey("any"));
    // With no key current the emptiness tests answer true, but the deletion below still gives
    // false, so a caller must not take "empty" as a sign that a key is there.
    EXPECT_TRUE(reg_key_is_empty());
    EXPECT_TRUE(reg_subkey_is_empty("any"));
    EXPECT_FALSE(reg_delete_subkey("any", false));
    EXPECT_TRUE(reg_current_key == nullptr);
    EXPECT_TRUE(reg_key_stack.is_empty());
}

// The current key deleted by someone else while it is open: writes and opens
// report false, reads give the default, and the counts that cannot be had make it "empty".
TEST_F(RegistryTest, CurrentKeyDeletedUnderneath)
{
    raw_set("gone", "value", REG_SZ, std::string("x", 2));
    ASSERT_TRUE(open("gone"));
    raw_delete_tree(HKEY_CURRENT_USER, path("gone"));
    // Remembered for comparison, to show that the failed calls below leave the dead key current
    // instead of dropping it.
    RegKey gone = reg_current_key;

    EXPECT_FALSE(reg_set_string("value", "y", 0));
    EXPECT_FALSE(reg_set_dword("number", 1, 0));
    EXPECT_EQ("default", text(reg_get_string("value", "default")));
    EXPECT_EQ(5u, reg_get_dword("number", 5));
    EXPECT_FALSE(reg_delete_value("value"));
    // Its counts cannot be had: not known to be empty, so never deleted as empty.
    EXPECT_FALSE(reg_key_is_empty());
    EXPECT_FALSE(reg_open_subkey("child"));
    EXPECT_TRUE(reg_current_key == gone);
    // The failed open of the child pushed nothing, so one reg_close still matches the one open.
    // Closing works although the key itself is gone.
    EXPECT_EQ(1, reg_key_stack.count());
    reg_close();
    EXPECT_FALSE(raw_exists("gone"));
}

// --- opening, nesting, closing -----------------------------------------------------

TEST_F(RegistryTest, ExistsNeverCreatesAndOpenDoes)
{
    // The exists functions are tried first, while the key is missing, and the system is then asked
    // whether they made it. After the open the same questions must be answered with true.
    EXPECT_FALSE(reg_key_exists(REG_CURRENT_USER, path("new").c_str()));
    EXPECT_FALSE(reg_software_key_exists(software_name("new").c_str(), true));
    EXPECT_FALSE(raw_exists("new"));
    EXPECT_TRUE(reg_current_key == nullptr);

    // Neither "new" nor "deeper" exists yet, so one open has to create both levels.
    ASSERT_TRUE(reg_open_software(software_name("new\\deeper").c_str(), true));
    EXPECT_TRUE(reg_current_key != nullptr);
    reg_close();
    EXPECT_TRUE(raw_exists("new\\deeper"));

    EXPECT_TRUE(reg_key_exists(REG_CURRENT_USER, path("new").c_str()));
    EXPECT_TRUE(reg_software_key_exists(software_name("new\\deeper").c_str(), true));
    EXPECT_FALSE(reg_software_key_exists(software_name("new").c_str(), false)); // not in HKLM
    EXPECT_FALSE(reg_key_exists(REG_CURRENT_USER, ""));
    EXPECT_FALSE(reg_key_exists(REG_CURRENT_USER, nullptr));
    EXPECT_FALSE(reg_software_key_exists(nullptr, true));
    EXPECT_TRUE(reg_current_key == nullptr);
    EXPECT_TRUE(reg_key_stack.is_empty());
}

// The stack holds the keys to go back to, not the current one. Opening A pushes null, opening B
// pushes A and opening C pushes B, so the counts run 1, 2, 3 and each close makes the popped key
// current again.
TEST_F(RegistryTest, OpensNestAndClosesRestoreThePreviousKey)
{
    ASSERT_TRUE(open("A"));
    RegKey a = reg_current_key;
    ASSERT_TRUE(a != nullptr);
    ASSERT_EQ(1, reg_key_stack.count());
    EXPECT_TRUE(*reg_key_stack.last_item() == nullptr); // no key was current before

    ASSERT_TRUE(reg_open_subkey("B"));
    RegKey b = reg_current_key;
    EXPECT_TRUE(b != a);
    ASSERT_EQ(2, reg_key_stack.count());
    EXPECT_TRUE(*reg_key_stack.last_item() == a);
    EXPECT_TRUE(reg_set_string("where", "in B", 0));

    // A root may be the current key itself.
    ASSERT_TRUE(reg_open(reg_current_key, "C"));
    EXPECT_TRUE(reg_set_string("where", "in C", 0));
    reg_close();
    EXPECT_TRUE(reg_current_key == b);

    reg_close();
    EXPECT_TRUE(reg_current_key == a);
    EXPECT_EQ(1, reg_key_stack.count());
    // Written after B and C are closed: the value shows that the restored key is still open and
    // usable, not merely equal to the old one.
    EXPECT_TRUE(reg_set_string("where", "in A", 0));

    reg_close();
    EXPECT_TRUE(reg_current_key == nullptr);
    EXPECT_TRUE(reg_key_stack.is_empty());

    // Read back through the system by full path. Had an open or close picked the wrong key, a text
    // would sit under another path or have been overwritten by a later one.
    EXPECT_EQ(std::string("in A", 5), raw_get("A", "where").bytes);
    EXPECT_EQ(std::string("in B", 5), raw_get("A\\B", "where").bytes);
    EXPECT_EQ(std::string("in C", 5), raw_get("A\\B\\C", "where").bytes);
}

// An open pushes only when it succeeds. A caller that got false must therefore not close, or it
// would close the key that was current before.
TEST_F(RegistryTest, FailedOpenChangesNothing)
{
    ASSERT_TRUE(open());
    RegKey outer = reg_current_key;
    // The system refuses a path that starts with a backslash, and a name of more
    // than 255 characters.
    EXPECT_FALSE(reg_open(REG_CURRENT_USER, "\\Leading"));
    EXPECT_FALSE(reg_open_subkey(std::string(300, 'L').c_str()));
    EXPECT_FALSE(reg_open_software((software_name("") + "\\" + std::string(300, 'L')).c_str(), true));
    EXPECT_TRUE(reg_current_key == outer);
    EXPECT_EQ(1, reg_key_stack.count());
    reg_close();
}

// A stand-in for the system that refuses every key.
long refuse_every_key(RegKey, const char*, RegKey* key)
{
    *key = nullptr;
    // Takes the place of the call that creates or opens keys, so a refusal can be tested without
    // changing access rights in the registry.
    return ERROR_ACCESS_DENIED;
}

// Functions that open a key on the way must give up when that open fails: the deletions are false,
// the text is empty and nothing is left on the stack.
TEST_F(RegistryTest, RefusedKeysGiveFalseOrEmptyResults)
{
    raw_set("kept", "value", REG_SZ, std::string("v", 2));
    reg_set_create_key_call(refuse_every_key);
    EXPECT_FALSE(open("kept"));
    EXPECT_FALSE(reg_delete_key(REG_CURRENT_USER, path("").c_str(), "kept", false));
    EXPECT_FALSE(reg_delete_software_key(software_name("kept").c_str(), true, false));
    EXPECT_EQ("", text(reg_get_string_at(REG_CURRENT_USER, path("kept\\value").c_str())));
    EXPECT_TRUE(reg_current_key == nullptr);
    EXPECT_TRUE(reg_key_stack.is_empty());
    // Put back before the last check. That check goes straight to the system and shows that the
    // refused deletions did not touch the key.
    reg_set_create_key_call(nullptr);
    EXPECT_TRUE(raw_get("kept", "value").exists);
}

// --- deleting keys -------------------------------------------------------------------

TEST_F(RegistryTest, DeleteSubkey)
{
    // The four keys cover the choices of a deletion: one is kept for its value, one for its
    // subkey, one is empty, and one is deleted in spite of its value because emptiness is not
    // asked for.
    raw_set("holds a value", "value", REG_DWORD, dword_bytes(1));
    raw_create("holds a key\\child");
    raw_create("empty");
    raw_set("forced", "value", REG_DWORD, dword_bytes(1));

    ASSERT_TRUE(open());
    RegKey parent = reg_current_key;

    EXPECT_FALSE(reg_delete_subkey("holds a value", true));
    EXPECT_FALSE(reg_delete_subkey("holds a key", true));
    // A missing subkey is created by the emptiness test, then deleted again.
    EXPECT_TRUE(reg_delete_subkey("missing", true));
    EXPECT_TRUE(reg_delete_subkey("empty", true));
    EXPECT_TRUE(reg_delete_subkey("forced", false));
    // The system refuses a key that still has subkeys.
    EXPECT_FALSE(reg_delete_subkey("holds a key", false));
    // Without the emptiness test nothing creates the key first, so the same missing name that gave
    // true above gives false here.
    EXPECT_FALSE(reg_delete_subkey("missing", false));
    EXPECT_FALSE(reg_delete_subkey(nullptr, false));
    // An empty name would name the current key itself.
    EXPECT_FALSE(reg_delete_subkey("", false));
    EXPECT_FALSE(reg_delete_subkey("", true));

    EXPECT_TRUE(reg_current_key == parent);
    EXPECT_EQ(1, reg_key_stack.count());
    reg_close();

    EXPECT_TRUE(raw_get("holds a value", "value").exists);
    EXPECT_TRUE(raw_exists("holds a key\\child"));
    EXPECT_FALSE(raw_exists("missing"));
    EXPECT_FALSE(raw_exists("empty"));
    EXPECT_FALSE(raw_exists("forced"));
    EXPECT_TRUE(raw_exists(""));

    // With an empty name the system would delete the current key itself.
    raw_create("lone");
    ASSERT_TRUE(open("lone"));
    EXPECT_FALSE(reg_delete_subkey("", false));
    reg_close();
    EXPECT_TRUE(raw_exists("lone"));
}

// The question is not free of effects: it opens the subkey with the creating call, so a missing
// one is made and then found empty. The key opened for the test is closed again, which leaves the
// count at 1.
TEST_F(RegistryTest, SubkeyEmptinessCreatesAMissingSubkey)
{
    raw_set("full", "value", REG_SZ, std::string("v", 2));
    raw_create("parent\\child");
    ASSERT_TRUE(open());
    // The test's key holds no values itself; its two subkeys are enough to make it not empty.
    EXPECT_FALSE(reg_key_is_empty());
    EXPECT_FALSE(reg_subkey_is_empty("full"));
    EXPECT_FALSE(reg_subkey_is_empty("parent"));
    EXPECT_TRUE(reg_subkey_is_empty("parent\\child"));
    EXPECT_TRUE(reg_subkey_is_empty("was missing"));
    EXPECT_EQ(1, reg_key_stack.count());
    reg_close();
    EXPECT_TRUE(raw_exists("was missing"));
}

// The keys that reg_open creates or opens, recorded on their way to the system.
struct OpenedKey {
    RegKey root;
    std::string path;
    RegKey key;
};
// At namespace scope because the plain function that fills it has nowhere else to keep its record.
// The test clears it before each further deletion so that the indexes start at 0 again. The
// recorded keys are for comparison only, as the module has closed them by then.
std::vector<OpenedKey> opened_keys;

// Unlike refuse_every_key this one does the real work, so the deletion under test runs in full
// while its opens are recorded.
long record_and_open(RegKey root, const char* path, RegKey* key)
{
    HKEY opened = nullptr;
    LONG result = RegCreateKeyExA(reinterpret_cast<HKEY>(root), path, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &opened, nullptr);
    *key = reinterpret_cast<RegKey>(opened);
    // The path is copied into a std::string, so the record stays good after the caller's buffer is
    // gone.
    opened_keys.push_back({root, path, *key});
    return result;
}

// Shows the two steps of a deletion by full name: the name is split at its last backslash, the
// first part is opened as the parent, and the last part is then tested and deleted below it.
TEST_F(RegistryTest, DeleteSoftwareKeyOpensTheParentThenTestsTheKey)
{
    raw_create("Product");
    raw_set("Busy", "value", REG_SZ, std::string("v", 2));
    reg_set_create_key_call(record_and_open);

    EXPECT_TRUE(reg_delete_software_key(software_name("Product").c_str(), true, true));
    ASSERT_EQ(2u, opened_keys.size());
    EXPECT_TRUE(opened_keys[0].root == REG_CURRENT_USER);
    EXPECT_EQ(path("") + "\\", opened_keys[0].path); // the parent part keeps its backslash
    EXPECT_TRUE(opened_keys[0].key != nullptr);
    // The emptiness test opens the subkey below the parent, which is current then.
    EXPECT_TRUE(opened_keys[1].root == opened_keys[0].key);
    EXPECT_EQ("Product", opened_keys[1].path);
    EXPECT_TRUE(reg_current_key == nullptr);
    EXPECT_TRUE(reg_key_stack.is_empty());
    EXPECT_FALSE(raw_exists("Product"));

    opened_keys.clear();
    EXPECT_FALSE(reg_delete_software_key(software_name("Busy").c_str(), true, true));
    // Two opens again, the parent and the test of "Busy". The value found there stops the
    // deletion, and the parent is closed all the same.
    EXPECT_EQ(2u, opened_keys.size());
    EXPECT_TRUE(raw_get("Busy", "value").exists);
    EXPECT_TRUE(reg_current_key == nullptr);

    // Without only_if_empty the key goes with its values.
    opened_keys.clear();
    EXPECT_TRUE(reg_delete_software_key(software_name("Busy").c_str(), true, false));
    // Only the parent is opened, since without the emptiness test the key is deleted by its name
    // alone.
    EXPECT_EQ(1u, opened_keys.size());
    EXPECT_FALSE(raw_exists("Busy"));

    reg_set_create_key_call(nullptr);
    opened_keys.clear();
}

// A product's own key goes with the keys it made below it; the keys beside it
// stay, a missing key is not made to be deleted, and nothing is left current.
TEST_F(RegistryTest, DeleteSoftwareKeyTreeTakesEverythingBelowTheKey)
{
    // The tree is several levels deep and mixes keys with values, keys with subkeys and an empty
    // key, since the system's plain deletion refuses a key that still has subkeys.
    raw_set("Maker\\Product", "Version", REG_SZ, std::string("1", 2));
    raw_set("Maker\\Product\\Window", "Left", REG_DWORD, dword_bytes(10));
    raw_set("Maker\\Product\\Window\\Recent\\1", "File", REG_SZ, std::string("a", 2));
    raw_create("Maker\\Product\\Empty");
    raw_set("Maker\\Other", "Kept", REG_DWORD, dword_bytes(1));

    EXPECT_TRUE(reg_delete_software_key_tree(software_name("Maker\\Product").c_str(), true));
    EXPECT_FALSE(raw_exists("Maker\\Product"));
    EXPECT_TRUE(raw_get("Maker\\Other", "Kept").exists);
    EXPECT_TRUE(reg_current_key == nullptr);
    EXPECT_TRUE(reg_key_stack.is_empty());

    EXPECT_FALSE(reg_delete_software_key_tree(software_name("Maker\\Product").c_str(), true));
    // Here even the parent is missing. The result is false, and "Nobody" is not created on the
    // way, unlike in the deletions that test for emptiness.
    EXPECT_FALSE(reg_delete_software_key_tree(software_name("Nobody\\Product").c_str(), true));
    EXPECT_FALSE(raw_exists("Nobody"));
}

TEST_F(RegistryTest, DeleteKeyByParentAndName)
{
    raw_set("Uninstall\\Product", "DisplayName", REG_SZ, std::string("P", 2));
    raw_create("Uninstall\\Other");
    raw_create("Deep\\Key");

    // Product holds a value and goes only because the last argument, only_if_empty, is false. The
    // deletion of Other below passes true and works because that key is empty.
    EXPECT_TRUE(reg_delete_software_subkey(software_name("Uninstall").c_str(), "Product", true, false));
    EXPECT_FALSE(raw_exists("Uninstall\\Product"));
    EXPECT_TRUE(raw_exists("Uninstall\\Other"));

    EXPECT_TRUE(reg_delete_key(REG_CURRENT_USER, path("Uninstall").c_str(), "Other", true));
    EXPECT_FALSE(raw_exists("Uninstall\\Other"));

    // Split at the last backslash into the parent ending in Deep and the name Key, so only Key is
    // deleted and Deep stays although it is empty then.
    EXPECT_TRUE(reg_delete_key_path(REG_CURRENT_USER, path("Deep\\Key").c_str(), true));
    EXPECT_FALSE(raw_exists("Deep\\Key"));
    EXPECT_TRUE(raw_exists("Deep"));

    // A path that cannot be split, and an empty last name.
    EXPECT_FALSE(reg_delete_key_path(REG_CURRENT_USER, "", false));
    EXPECT_FALSE(reg_delete_key_path(REG_CURRENT_USER, (path("Deep") + "\\").c_str(), false));
    EXPECT_TRUE(raw_exists("Deep"));
    EXPECT_TRUE(reg_current_key == nullptr);
    EXPECT_TRUE(reg_key_stack.is_empty());
}

// --- one value by path -------------------------------------------------------------------

TEST_F(RegistryTest, GetStringAtReadsOneValueByPath)
{
    // The last part of the path is the value's name, the rest is its key. "C:\Desk" has 7
    // characters, 8 bytes with the terminating 0.
    raw_set("Shell Folders", "Desktop", REG_SZ, std::string("C:\\Desk", 8));
    raw_set("Shell Folders", "Number", REG_DWORD, dword_bytes(4));
    raw_set("Shell Folders", "Empty", REG_SZ, std::string("", 1));

    EXPECT_EQ("C:\\Desk", text(reg_get_string_at(REG_CURRENT_USER, path("Shell Folders\\Desktop").c_str())));
    // A value of another type, an empty text, a missing value and an unusable path all give the
    // same empty String, so a caller cannot tell them apart.
    EXPECT_EQ("", text(reg_get_string_at(REG_CURRENT_USER, path("Shell Folders\\Number").c_str())));
    EXPECT_EQ("", text(reg_get_string_at(REG_CURRENT_USER, path("Shell Folders\\Empty").c_str())));
    EXPECT_EQ("", text(reg_get_string_at(REG_CURRENT_USER, path("Shell Folders\\Missing").c_str())));
    EXPECT_EQ("", text(reg_get_string_at(REG_CURRENT_USER, "")));
    EXPECT_EQ("", text(reg_get_string_at(REG_CURRENT_USER, nullptr)));
    // The key of a missing value is created on the way.
    EXPECT_EQ("", text(reg_get_string_at(REG_CURRENT_USER, path("Created\\Value").c_str())));
    EXPECT_TRUE(raw_exists("Created"));
    // Wine's own standard folders, as a program of this machine sees them (a
    // 32-bit one reads the 32-bit view of the registry).
    EXPECT_EQ(sizeof(void*) == 4 ? "C:\\Program Files (x86)" : "C:\\Program Files",
              text(reg_get_string_at(REG_LOCAL_MACHINE,
                                     "Software\\Microsoft\\Windows\\CurrentVersion\\ProgramFilesDir")));
    EXPECT_TRUE(reg_current_key == nullptr);
    EXPECT_TRUE(reg_key_stack.is_empty());
}

// Covers only the successful path, which leaves the key current for the caller to close. The
// failure ends the program and is tested in a child under the mode "or die".
TEST_F(RegistryTest, OpenSoftwareOrDieOpensTheKey)
{
    reg_open_software_or_die(software_name("Made").c_str(), true);
    EXPECT_TRUE(reg_current_key != nullptr);
    reg_close();
    EXPECT_TRUE(raw_exists("Made"));
}

// --- the fatal endings, in a child run of this program ----------------------------------------

// A key that the system refuses to open, below the test's key.
std::string refused_name(const std::string& test_name)
{
    // Both the child and the parent build the name here, so the parent can expect it letter for
    // letter in the message. A key name may have at most 255 characters, and the last part has
    // 300.
    return "QuorvaneTests\\" + test_name + "\\" + std::string(300, 'L');
}

// Claims success but hands over no key, which the system would not do. It is the way to reach the
// module's own check that a successful open gave a key.
long create_without_key(RegKey, const char*, RegKey* key)
{
    *key = nullptr;
    return ERROR_SUCCESS;
}

// In the child: ends the program through the path that mode names.
void end_through(const std::string& mode, const std::string& test_name, const std::string& key_path)
{
    if (mode == "close without open")
        reg_close();
    if (mode == "close one too many") {
        // The first close empties the stack again, so it is the second one that finds nothing to
        // close.
        reg_open(REG_CURRENT_USER, key_path.c_str());
        reg_close();
        reg_close();
    }
    if (mode == "open null path")
        reg_open(REG_CURRENT_USER, nullptr);
    if (mode == "open subkey null name") {
        reg_open(REG_CURRENT_USER, key_path.c_str());
        reg_open_subkey(nullptr);
    }
    if (mode == "open software null name")
        reg_open_software(nullptr, true);
    // No key is current in this mode or in the name and text modes below. Such calls otherwise
    // just give a default or false, so ending the program shows that the arguments are checked
    // before the current key.
    if (mode == "get dword null name")
        reg_get_dword(nullptr, 0);
    if (mode == "get string null name")
        reg_get_string(nullptr, "");
    // Zero with REG_DELETE_IF_EMPTY asks for a deletion, and reg_delete_value takes a null name
    // without ending. The check must therefore be made by reg_set_dword itself.
    if (mode == "set dword null name")
        reg_set_dword(nullptr, 0, REG_DELETE_IF_EMPTY);
    if (mode == "set string null name")
        reg_set_string(nullptr, "x", 0);
    if (mode == "set string null text")
        reg_set_string("value", nullptr, 0);
    if (mode == "create without key") {
        reg_set_create_key_call(create_without_key);
        reg_open(REG_CURRENT_USER, key_path.c_str());
    }
    if (mode == "or die")
        reg_open_software_or_die(refused_name(test_name).c_str(), true);
}

// Runs in two roles. With a mode set this is the child, which must not get past end_through;
// without one it is the parent, which starts a child per case and examines what it printed. A
// child that ends as expected never reaches its TearDown, so the parent's removes the key.
TEST_F(RegistryTest, ProgrammingErrorsAndRefusedKeysEndTheProgram)
{
    std::string mode = child_mode();
    if (!mode.empty()) {
        end_through(mode, name_, key_path_);
        FAIL() << "the program went on after " << mode;
    }

    const std::string frame_start = as_console_text("\r\n\r\nFATAL ERROR: ");
    const std::string frame_end = as_console_text("\r\n\r\nPress any key to exit.\r\n");
    struct Case {
        const char* mode;
        std::string message; // the expression of an assertion, or the whole message
        bool assertion;
    };
    // The messages are the source text of the asserted expressions, so rewording an assertion in
    // the module means changing it here too.
    const Case cases[] = {
        {"close without open", "!reg_key_stack.is_empty()", true},
        {"close one too many", "!reg_key_stack.is_empty()", true},
        {"open null path", "path != NULL", true},
        {"open subkey null name", "path != NULL", true},
        {"open software null name", "name != NULL", true},
        {"get dword null name", "name != NULL", true},
        {"get string null name", "name != NULL", true},
        {"set dword null name", "name != NULL", true},
        {"set string null name", "name != NULL", true},
        {"set string null text", "text != NULL || (options & REG_DELETE_IF_EMPTY)", true},
        {"create without key", "key != NULL", true},
        {"or die", "Unable to open registry key '" + refused_name(name_) + "'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CapturedRun run = run_this_test_as_child(c.mode);
        EXPECT_EQ(1u, run.exit_code);
        // The exit code alone proves little, as a failed test run commonly ends with 1 as well.
        // This text appears only when the child came back from end_through.
        EXPECT_EQ(std::string::npos, run.output.find("the program went on")) << run.output;
        // The test runner's own lines come first; the frame is the last thing printed.
        ASSERT_GT(run.output.size(), frame_end.size()) << run.output;
        EXPECT_EQ(frame_end, run.output.substr(run.output.size() - frame_end.size())) << run.output;
        // For "open null path" the head ends in "path != NULL", a blank line, "File: registry.cpp"
        // and "Line: ", so that only the line number is left before the frame's end. For "or die"
        // it is the whole message.
        std::string head = frame_start + as_console_text(c.assertion ? "Assertion failed:\n" + c.message +
                                                                           "\n\nFile: registry.cpp\nLine: "
                                                                     : c.message);
        size_t at = run.output.find(head);
        ASSERT_NE(std::string::npos, at) << run.output;
        std::string rest = run.output.substr(at + head.size());
        ASSERT_GE(rest.size(), frame_end.size()) << run.output;
        // What lies between head and frame end. If the rest is "123" followed by the frame end,
        // this is "123"; the number itself is not compared, so the module's lines may move.
        std::string line = rest.substr(0, rest.size() - frame_end.size());
        if (c.assertion) {
            // Needed beside the digit check, which an empty text would pass too.
            EXPECT_FALSE(line.empty());
            EXPECT_EQ(std::string::npos, line.find_first_not_of("0123456789")) << line;
        } else {
            // Anything left over here would mean that the message goes on after the expected text.
            EXPECT_EQ("", line);
        }
    }
    EXPECT_FALSE(raw_exists(std::string(300, 'L')));
}

} // namespace
