/*
 * Prints the opening lines of each mode: its own title with program_version to one decimal place,
 * then the maker line both share.
 */
#include "installer/banners.h"

#include "core32/output.h"
#include "product/program_state.h"

namespace {

void print_maker_line()
{
    print_line("Setup program made by the Quorvane project.");
}

} // namespace

void print_installer_banner()
{
    print_format("Quorvane v%.1f\r\n", program_version);
    print_maker_line();
}

void print_uninstaller_banner()
{
    print_format("Zembrin Uninstaller %.1f\r\n", program_version);
    print_maker_line();
}
