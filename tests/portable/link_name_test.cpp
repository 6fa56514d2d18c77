// The ending of shell link names.
#include "system/link_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AddLinkSuffix, AppendedOnlyWhenNoLnkOccursAnywhereInAnyCase)
{
    struct Case {
        const char* path;
        const char* result;
    };
    const Case cases[] = {
        {"Tool", "Tool.LNK"},
        {"c:\\Menu\\Tool", "c:\\Menu\\Tool.LNK"},
        {"Tool.lnk", "Tool.lnk"},
        {"Tool.LNK", "Tool.LNK"},
        {"Tool.LnK", "Tool.LnK"},
        {"c:\\Old.lnk\\Tool", "c:\\Old.lnk\\Tool"},      // a folder's name counts as well
        {"c:\\Links.LNKs\\Tool", "c:\\Links.LNKs\\Tool"}, // anywhere, not only at the end
        {"Tool.ln", "Tool.ln.LNK"},
        {"Tool.exe", "Tool.exe.LNK"},
        {"Toollnk", "Toollnk.LNK"}, // the dot is part of what is searched
        {"", ".LNK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        String path = c.path;
        add_link_suffix(path);
        EXPECT_STREQ(path.c_str(), c.result);
        EXPECT_EQ(path.length(), static_cast<int>(std::string(c.result).size()));
    }
}

} // namespace
