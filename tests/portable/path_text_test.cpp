// Path texts.
#include "system/path_text.h"

#include <gtest/gtest.h>

namespace {

TEST(AddDefaultExtension, AppendsOnlyWhenTheLastComponentHasNoDot)
{
    struct Case {
        const char* name;
        const char* ext;
        bool changed;
        const char* result;
    };
    const Case cases[] = {
        {"c:\\dir.x\\setup", "EXE", true, "c:\\dir.x\\setup.EXE"},
        {"c:\\dir\\setup.bin", "EXE", false, "c:\\dir\\setup.bin"},
        {"setup", "EXE", true, "setup.EXE"},
        {"setup", ".EXE", true, "setup.EXE"},
        {"setup.", "EXE", false, "setup."},
        {"c:\\dir\\.hidden", "EXE", false, "c:\\dir\\.hidden"},
        {"", "EXE", true, ".EXE"},
        {"c:\\dir\\", "EXE", true, "c:\\dir\\.EXE"},
    };
    for (const Case& c : cases) {
        String name(c.name);
        EXPECT_EQ(add_default_extension(name, c.ext), c.changed) << c.name;
        EXPECT_STREQ(name.c_str(), c.result) << c.name;
    }
}

} // namespace
