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
        // The quotes keep the argument in one piece for read_atom: /d:C:\My Dir becomes "/d:C:\My
        // Dir" and is read back as a single atom without them.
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
        // A quoted section is taken whole, so blanks inside it do not end the atom; the loop then
        // goes on with whatever follows the closing quote.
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

String read_switches(String&& line, Switches& switches)
{
    // Every path returns this one String: the bad atom with its message, or nothing.
    String atom;
    for (int count = 0; count < MAX_COMMAND_LINE_ATOMS; ++count) {
        atom = read_atom(line);
        const char* error = nullptr;
        String* value = nullptr; // the text that the switch names
        // A switch is one letter in either case after '/' or '-': /a and /e
        // alone, /d: and /n: with their value, /u with anything after it
        // (/u:name, /uninstall).
        const char* text = atom.c_str();
        const bool is_switch = text[0] == '/' || text[0] == '-';
        const char letter = is_switch ? to_upper(text[1]) : 0;
        const bool alone = letter != 0 && text[2] == 0;
        const bool colon = letter != 0 && text[2] == ':';
        int shown_from = 0; // the message shows the atom from here
        if (!is_switch) {
            error = "Unexpected command line parameter:\n";
        } else if (letter == 'A' && alone) {
            switches.automatic = true;
        } else if (letter == 'E' && alone) {
            switches.exit_codes = true;
        } else if (letter == 'U') {
            switches.uninstall = true;
            if (colon)
                value = &switches.product_name;
        } else if (letter == 'D' && colon) {
            value = &switches.install_dir;
            switches.install_dir_given = true;
        } else if (letter == 'N' && colon) {
            value = &switches.product_name;
        } else if (letter != 0) {
            error = "Illegal command line atom:\n";
            shown_from = 1;
        }
        if (error) {
            atom.replace(0, shown_from, error);
            return atom;
        }
        if (value) {
            // The value of /d:, /n: and /u: loses one pair of enclosing quotes.
            atom.delete_left(3);
            atom.strip_enclosing(QUOTE);
            *value = atom;
            if (value == &switches.product_name)
                switches.product_name_given = true;
        }

        if (line.is_empty())
            break;
    }
    atom.clear();
    return atom;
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
