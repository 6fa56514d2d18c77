// "Did you mean": the closest valid name for a misspelt one, and none for a
// word that is too far from every name to have been meant.
#include "tools/closest_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ClosestName, FindsTheNameThatWasMeantAndNothingElse)
{
    const std::vector<std::string> commands = {"build", "list", "verify", "extract"};
    const std::vector<std::string> flags = {"uninstall_first", "uninstallable", "ask_directory", "always_log",
                                            "automatic", "automatic_uninstall"};
    struct Case {
        const char* word;
        const std::vector<std::string>& names;
        const char* expected; // "" for none
    };
    const Case cases[] = {
        {"biuld", commands, "build"},     // two neighbours swapped
        {"lst", commands, "list"},        // a letter dropped
        {"verifyy", commands, "verify"},  // a letter added
        {"extarct", commands, "extract"},
        {"BUILD", commands, "build"},     // case does not count
        {"uninstalable", flags, "uninstallable"},
        {"ask_directroy", flags, "ask_directory"},
        {"automatic_unistall", flags, "automatic_uninstall"},
        {"automatik", flags, "automatic"},
        {"x", commands, ""},              // one letter: never a guess
        {"q", {"h", "o"}, ""},
        {"install", commands, ""},
        {"", commands, ""},
        {"compile", commands, ""},
        {"always_logs", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(closest_name(c.word, c.names), c.expected);
    }
    EXPECT_EQ(did_you_mean("biuld", commands), " (did you mean \"build\"?)");
    EXPECT_EQ(did_you_mean("xyz", commands), "");
}

} // namespace
