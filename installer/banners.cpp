#include "installer/banners.h"

#include "core32/output.h"
#include "installer/version_shown.h"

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
