#include "core32/fatal.h"
#include "installer/banners.h"
#include "installer/command_line.h"
#include "installer/modes.h"
#include "installer/program_state.h"

void run_uninstall_mode()
{
    if (product_name.is_empty())
        usage_error("Product name required");
    print_uninstaller_banner();
    // The removal procedure and the self-removal follow here once they exist.
    end_program();
}
