// Joining the arguments, reading atoms and reading switches.
#include "installer/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts a program name in front because join_command_line takes a count and an array as main does,
// and the expected lines show that this first entry is left out of the result. The vector is taken
// by value, so the insertion leaves the case's own arguments alone.
String join(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "setup.exe");
    return join_command_line(static_cast<int>(arguments.size()), arguments.data());
}

TEST(JoinCommandLine, TrimsQuotesBlanksAndSeparatesByOneBlank)
{
    struct Case {
        std::vector<const char*> arguments;
        const char* line;
    };
    // Trimming comes before quoting: " /a\r\n" has no blank left and stays unquoted, while the
    // inner blank of "/n:My Product" puts quotes around the whole argument. In the last case the
    // leading empty argument adds nothing, as the line is still empty, but the trailing one leaves
    // the blank after "/a".
    const Case cases[] = {
        {{}, ""},
        {{"  ", "\t"}, ""},
        {{"/a"}, "/a"},
        {{" /a\r\n", "/u:X"}, "/a /u:X"},
        {{"/n:My Product"}, "\"/n:My Product\""},
        {{"a\tb"}, "a\tb"}, // only the blank makes an argument quoted
        {{"", "/a", ""}, "/a "}, // an empty argument still takes its separator
    };
    for (const Case& c : cases)
        EXPECT_STREQ(join(c.arguments).c_str(), c.line);
}

TEST(ReadAtom, SplitsAtWhitespaceAndJoinsQuotedSections)
{
    struct Case {
        const char* line;
        std::vector<const char*> atoms;
    };
    // A quote switches quoting on or off without ending the atom, so a"b c"d gives "ab cd". Inside
    // quotes a doubled quote stands for one: "say ""hi""" gives say "hi", its last quote closing
    // the section. A section that is never closed runs to the end of the line.
    const Case cases[] = {
        {"/a /b", {"/a", "/b"}},
        {"  /a\t\r\n/b", {"/a", "/b"}},
        {"/d:\"C:\\My Dir\" /a", {"/d:C:\\My Dir", "/a"}},
        {"\"/d:C:\\My Dir\"", {"/d:C:\\My Dir"}},
        {"/n:\"say \"\"hi\"\"\"", {"/n:say \"hi\""}},
        {"/n:\"unterminated rest", {"/n:unterminated rest"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        String line(c.line);
        // read_atom takes its atom off the front of line, so repeated calls on the same String
        // walk through it.
        for (const char* expected : c.atoms)
            EXPECT_STREQ(read_atom(line).c_str(), expected);
        // Catches atoms beyond the expected ones, which the loop above would not notice.
        EXPECT_TRUE(line.is_empty()) << line.c_str();
    }
}

struct SwitchCase {
    const char* line;
    bool automatic;
    bool uninstall;
    const char* install_dir;  // null: not given
    const char* product_name; // null: not given
};

TEST(ReadSwitches, SetsWhatTheSwitchesSay)
{
    // A value counts only when the colon directly follows the letter: "/ux:y" uninstalls but names
    // no product. "/u:" gives an empty name and replaces an earlier one, while a plain "/u" keeps
    // the name from "/n:Name".
    const SwitchCase cases[] = {
        {"/a", true, false, nullptr, nullptr},
        {"/A", true, false, nullptr, nullptr},
        {"-a", true, false, nullptr, nullptr},
        {"/", false, false, nullptr, nullptr},
        {"- /", false, false, nullptr, nullptr},
        {"/d:C:\\Apps\\Tool", false, false, "C:\\Apps\\Tool", nullptr},
        {"/D:\"C:\\My Dir\"", false, false, "C:\\My Dir", nullptr},
        {"\"/d:C:\\My Dir\"", false, false, "C:\\My Dir", nullptr},
        {"/n:\"My Product\"", false, false, nullptr, "My Product"},
        {"\"/N:My Product\"", false, false, nullptr, "My Product"},
        {"/u:\"My Product\"", false, true, nullptr, "My Product"},
        {"/a /u:Name", true, true, nullptr, "Name"},
        {"/u", false, true, nullptr, nullptr},
        {"/uninstall", false, true, nullptr, nullptr},
        {"/u:", false, true, nullptr, ""},
        {"/n:First /n:Second", false, false, nullptr, "Second"},
        {"/n:Name /u:", false, true, nullptr, ""},
        {"/n:Name /u", false, true, nullptr, "Name"},
        {"/d:one /d:two", false, false, "two", nullptr},
        {"/d:", false, false, "", nullptr},
        {"-U:x", false, true, nullptr, "x"},
        {"/ux:y", false, true, nullptr, nullptr},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.line);
        // A new object for each case, so the false expectations also check the initial values.
        Switches switches;
        String error = read_switches(String(c.line), switches);
        EXPECT_STREQ(error.c_str(), "");
        EXPECT_EQ(switches.automatic, c.automatic);
        EXPECT_EQ(switches.uninstall, c.uninstall);
        EXPECT_EQ(switches.install_dir_given, c.install_dir != nullptr);
        // The text is compared only when one is expected, since EXPECT_STREQ never treats null as
        // equal to an empty string.
        if (c.install_dir) {
            EXPECT_STREQ(switches.install_dir.c_str(), c.install_dir);
        }
        EXPECT_EQ(switches.product_name_given, c.product_name != nullptr);
        if (c.product_name) {
            EXPECT_STREQ(switches.product_name.c_str(), c.product_name);
        }
    }
}

TEST(ReadSwitches, ExitCodesInEitherCase)
{
    for (const char* line : {"/e", "-E", "/a /E"}) {
        Switches switches;
        EXPECT_STREQ(read_switches(String(line), switches).c_str(), "") << line;
        EXPECT_TRUE(switches.exit_codes) << line;
    }
    Switches none;
    read_switches(String("/a"), none);
    EXPECT_FALSE(none.exit_codes);
}

TEST(ReadSwitches, ReportsTheFirstBadAtom)
{
    struct Case {
        const char* line;
        const char* error;
    };
    // An atom without a leading / or - is reported whole, an illegal switch without that
    // character. "/d" and "-n" fail for lack of a colon, "/a:" for having one. The quoted empty
    // string is still an atom, so its message ends after the line break.
    const Case cases[] = {
        {"setup", "Unexpected command line parameter:\nsetup"},
        {"/a setup /x", "Unexpected command line parameter:\nsetup"},
        {"/x", "Illegal command line atom:\nx"},
        {"/ab", "Illegal command line atom:\nab"},
        {"/a:", "Illegal command line atom:\na:"},
        {"/E1", "Illegal command line atom:\nE1"},
        {"/d", "Illegal command line atom:\nd"},
        {"/dx:C:\\", "Illegal command line atom:\ndx:C:\\"},
        {"-n", "Illegal command line atom:\nn"},
        {"/a /dir", "Illegal command line atom:\ndir"},
        {"\"\"", "Unexpected command line parameter:\n"},
    };
    for (const Case& c : cases) {
        Switches switches;
        EXPECT_STREQ(read_switches(String(c.line), switches).c_str(), c.error) << c.line;
    }
}

TEST(ReadSwitches, ReadsNineteenAtomsAndIgnoresTheRest)
{
    // Eighteen lone slashes, each an atom that sets nothing, so what is appended starts at the
    // nineteenth.
    std::string eighteen;
    for (int i = 0; i < 18; ++i)
        eighteen += "/ ";

    Switches switches;
    // "/a" is the nineteenth atom and takes effect; "/illegal" is the twentieth and raises no
    // error.
    String error = read_switches(String((eighteen + "/a /illegal").c_str()), switches);
    EXPECT_STREQ(error.c_str(), "");
    EXPECT_TRUE(switches.automatic);

    Switches ignored;
    // One more slash moves "/a" to twentieth place, where it no longer counts.
    error = read_switches(String((eighteen + "/ /a").c_str()), ignored);
    EXPECT_STREQ(error.c_str(), "");
    EXPECT_FALSE(ignored.automatic);

    Switches nineteenth;
    error = read_switches(String((eighteen + "/illegal /a").c_str()), nineteenth);
    EXPECT_STREQ(error.c_str(), "Illegal command line atom:\nillegal");
}

} // namespace
