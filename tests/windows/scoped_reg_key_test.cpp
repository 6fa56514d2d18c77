// The scoped owners of the registry's current key against Wine's registry.
// Each test works in HKCU\Software\QuorvaneTests\<test name>, prepared and
// checked directly through the system.
#include "system/scoped_reg_key.h"

#include "raw_registry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Checks that scoped owners nest: each makes its key current when built and brings back the
// earlier one when destroyed. The tests read the shared reg_current_key and reg_key_stack while
// owners live, and write through reg_set_* calls that name no key, so each value lands in
// whichever key is current. Once the scopes have closed, the raw_* helpers show which key received
// what. Both globals outlive a test, so the fixture expects null and an empty stack before and
// after each one.
const std::string TESTS_KEY = "Software\\QuorvaneTests";

class ScopedKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The dot keeps suite and test name in one key level, as in
        // Software\QuorvaneTests\ScopedKeyTest.SomeTest.
        path_ = TESTS_KEY + "\\" + test->test_suite_name() + "." + test->name();
        // Clears what an interrupted run may have left, so old values cannot satisfy a check.
        raw_delete_tree(HKEY_CURRENT_USER, path_);
        ASSERT_TRUE(reg_current_key == nullptr);
        ASSERT_TRUE(reg_key_stack.is_empty());
    }
    void TearDown() override
    {
        // The owners leave the module as they found it.
        EXPECT_TRUE(reg_current_key == nullptr);
        EXPECT_EQ(0, reg_key_stack.count());
        // The hook is global too, so it is cleared however the test ended.
        reg_set_create_key_call(nullptr);
        raw_delete_tree(HKEY_CURRENT_USER, path_);
    }
    // Below Software, as the owner's software form takes it.
    std::string software_name(const std::string& sub) const
    {
        // Cuts the 9 characters of "Software\", so path_ must begin with them:
        // Software\QuorvaneTests\T with sub Inner gives QuorvaneTests\T\Inner.
        return path_.substr(std::string("Software\\").size()) + "\\" + sub;
    }
    std::string path(const std::string& sub) const { return path_ + "\\" + sub; }

    std::string path_;
};

TEST_F(ScopedKeyTest, AnOpenedKeyIsCurrentForItsScopeThenClosedAndTheOneBeforeIsBack)
{
    {
        ScopedRegKey outer(REG_CURRENT_USER, path("Outer").c_str());
        ASSERT_TRUE(outer.is_open());
        EXPECT_TRUE(reg_current_key == outer.key());
        {
            ScopedRegKey inner(software_name("Inner").c_str(), true /*current_user*/);
            ASSERT_TRUE(inner.is_open());
            EXPECT_TRUE(reg_current_key == inner.key());
            EXPECT_TRUE(reg_set_string("Where", "inner", 0));
        }
        EXPECT_TRUE(reg_current_key == outer.key());
        EXPECT_TRUE(reg_set_string("Where", "outer", 0));
        // One owner is still open and accounts for one entry; the inner owner's entry is gone.
        EXPECT_EQ(1, reg_key_stack.count());
    }
    // Both writes used the name Where, so one sent to the wrong key would show here as a wrong or
    // missing text.
    EXPECT_EQ(raw_string(HKEY_CURRENT_USER, path("Outer"), "Where"), "outer");
    EXPECT_EQ(raw_string(HKEY_CURRENT_USER, path("Inner"), "Where"), "inner");
}

TEST_F(ScopedKeyTest, AKeyMadeCurrentAgainTakesTheValuesUntilItsScopeEnds)
{
    {
        ScopedRegKey first(REG_CURRENT_USER, path("First").c_str());
        ScopedRegKey second(REG_CURRENT_USER, path("Second").c_str());
        ASSERT_TRUE(first.is_open() && second.is_open());
        {
            ScopedCurrentKey current(first.key());
            EXPECT_TRUE(reg_current_key == first.key());
            EXPECT_TRUE(reg_set_dword("Count", 7, 0));
            EXPECT_EQ(reg_get_dword("Count", 0), 7u);
        }
        // Still open, and no longer current: the values go to the second key again.
        EXPECT_TRUE(reg_current_key == second.key());
        // Second has no Count yet, so the default 0 comes back; 7 would mean First was still being
        // read.
        EXPECT_EQ(reg_get_dword("Count", 0), 0u);
        // Gives Second a value of the same name, which must survive the deletion made in First.
        EXPECT_TRUE(reg_set_dword("Count", 9, 0));
        {
            // Works only because the earlier ScopedCurrentKey left first's key open when it ended.
            ScopedCurrentKey current(first.key());
            EXPECT_TRUE(reg_delete_value("Count"));
        }
    }
    EXPECT_FALSE(raw_value(HKEY_CURRENT_USER, path("First"), "Count").exists);
    RawValue second = raw_value(HKEY_CURRENT_USER, path("Second"), "Count");
    ASSERT_TRUE(second.exists);
    EXPECT_EQ(second.type, static_cast<DWORD>(REG_DWORD));
}

// Stands in for the key creation call and writes nothing through its last parameter, so the owner
// must go by the returned code.
long refuse_every_key(RegKey, const char*, RegKey*)
{
    return ERROR_ACCESS_DENIED;
}

TEST_F(ScopedKeyTest, AKeyTheSystemRefusesChangesNothingAndNoKeyTakesValues)
{
    {
        ScopedRegKey outer(REG_CURRENT_USER, path("Outer").c_str());
        ASSERT_TRUE(outer.is_open());
        // Set after outer is open and cleared right after the next constructor, so just that one
        // creation is refused.
        reg_set_create_key_call(refuse_every_key);
        ScopedRegKey refused(REG_CURRENT_USER, path("Refused").c_str());
        reg_set_create_key_call(nullptr);
        EXPECT_FALSE(refused.is_open());
        EXPECT_TRUE(refused.key() == nullptr);
        // The outer key stays current: nothing was pushed.
        EXPECT_TRUE(reg_current_key == outer.key());
        EXPECT_EQ(1, reg_key_stack.count());
        {
            // Made current, the key that is not there takes nothing and reads as missing.
            ScopedCurrentKey current(refused.key());
            EXPECT_FALSE(reg_set_string("Lost", "x", 0));
            EXPECT_FALSE(reg_delete_value("Lost"));
            EXPECT_STREQ(reg_get_string("Lost", "default").c_str(), "default");
        }
        EXPECT_TRUE(reg_current_key == outer.key());
    }
    EXPECT_FALSE(raw_key_exists(HKEY_CURRENT_USER, path("Refused")));
    // Shows that the write made under the null key did not fall through to outer, which was open
    // all the while.
    EXPECT_FALSE(raw_value(HKEY_CURRENT_USER, path("Outer"), "Lost").exists);
}

} // namespace
