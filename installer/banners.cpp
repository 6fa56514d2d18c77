#include "installer/banners.h"

#include "core32/output.h"
#include "product/program_state.h"

// The version as the banners show it, written out: formatting the number would
// cost a call with a floating-point argument in each banner.
#define PROGRAM_VERSION_SHOWN "2.5"
static_assert(program_version == 2.5, "PROGRAM_VERSION_SHOWN is the program's version with one decimal");

namespace {

void print_maker_line()
{
    print_line("Setup program made by the Quorvane project.");
}

} // namespace

void print_installer_banner()
{
    print_text("Quorvane v" PROGRAM_VERSION_SHOWN "\r\n");
    print_maker_line();
}

void print_uninstaller_banner()
{
    print_text("Zembrin Uninstaller " PROGRAM_VERSION_SHOWN "\r\n");
    print_maker_line();
}
