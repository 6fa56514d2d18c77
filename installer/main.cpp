// The program's entry: one executable that installs the archive appended to it,
// or, with /u, removes an installed product. Every run ends with exit code 1,
// unless /e asks for a code per outcome (core32/fatal.h).
#include "console/console_window.h"
#include "installer/command_line.h"
#include "installer/modes.h"
#include "product/program_state.h"
#include "system/module.h"

int main(int argc, char** argv)
{
    console_window = find_console_window();
    module_handle = current_module_handle();

    String line = join_command_line(argc, argv);
    Switches switches;
    if (!line.is_empty()) {
        String error = read_switches(static_cast<String&&>(line), switches);
        distinct_exit_codes = switches.exit_codes;
        if (!error.is_empty())
            usage_error(error.c_str());
    }
    if (switches.automatic)
        automatic_mode = true;
    if (switches.product_name_given)
        product_name = switches.product_name;

    if (switches.uninstall)
        run_uninstall_mode();
    run_install_mode(argv[0], switches.install_dir);
}
