#include "installer/command_line.h"

#include "core32/fatal.h"
#include "product/program_state.h"

namespace {

constexpr char QUOTE = '"';

} // namespace

String join_command_line(int argc, const char* const* argv)
{
    String line;
    for (int i = 1; i < argc; ++i) {
        String argument(argv[i]);
        argument.trim();
        if (argument.contains_char(' '))
            argument.enclose(QUOTE);
        if (!line.is_empty())
            line.append_char(' ');
        line.append(argument);
    }
    return line;
}

String read_atom(String& line)
{
    line.trim_left();
    String atom;
    while (!line.is_empty()) {
        if (line.first_char() == QUOTE) {
            atom.append(line.take_quoted(0));
            continue;
        }
        char c = line.take_first_char();
        if (is_space(c))
            break;
        atom.append_char(c);
    }
    return atom;
}

String read_switches(String line, Switches& switches)
{
    for (int count = 0; count < MAX_COMMAND_LINE_ATOMS; ++count) {
        String rest = read_atom(line);
        if (!rest.strip_first_char_of("/-")) {
            rest.insert("Unexpected command line parameter:\n", 0);
            return rest;
        }

        // The value of /d:, /n: and /u: loses one pair of enclosing quotes.
        String value = rest;
        if (rest.compare_no_case("A") == 0) {
            switches.automatic = true;
        } else if (rest.compare_no_case("E") == 0) {
            switches.exit_codes = true;
        } else if (value.remove_prefix_no_case("D:")) {
            value.strip_enclosing(QUOTE);
            switches.install_dir = value;
            switches.install_dir_given = true;
        } else if (value.remove_prefix_no_case("N:")) {
            value.strip_enclosing(QUOTE);
            switches.product_name = value;
            switches.product_name_given = true;
        } else if (value.remove_prefix_no_case("U")) {
            switches.uninstall = true;
            if (value.strip_first_char(':')) {
                value.strip_enclosing(QUOTE);
                switches.product_name = value;
                switches.product_name_given = true;
            }
        } else if (!rest.is_empty()) {
            rest.insert("Illegal command line atom:\n", 0);
            return rest;
        }

        if (line.is_empty())
            break;
    }
    return String();
}

void usage_error(const char* message)
{
    fatal_error("%s\n\nUsage:\n%s [/a] [/d:<dir>] [/n:<name>] [/u:<name>]\n\n"
                "/a\t\tAutomatic mode\n"
                "/d:\"dir\"\tOverride installation directory\n"
                "/n:\"name\"\tOverride product name\n"
                "/u:\"name\"\tUninstall product by name",
                message, UNINSTALLER_NAME);
}
