#include "core32/fatal.h"
#include "core32/output.h"
#include "installer/banners.h"
#include "installer/command_line.h"
#include "installer/modes.h"
#include "product/batch_text.h"
#include "product/program_state.h"
#include "system/directories.h"
#include "system/path_text.h"
#include "system/system_directories.h"
#include "uninstaller/self_removal.h"
#include "uninstaller/uninstall_product.h"

void run_uninstall_mode()
{
    if (product_name.is_empty())
        usage_error("Product name required");
    print_uninstaller_banner();
    String location;
    int folders_above = 0;
    bool removed = uninstall_product(product_name, &location, &folders_above);
    if (!automatic_mode) {
        print_line("Press any key to exit.");
        flush_keyboard();
        wait_for_key();
    }
    // The program file goes only with the product: after a run with problems
    // it is needed again to finish the job. And only the product's own copy
    // goes: an uninstaller started from another product's folder stays there.
    if (removed) {
        const String program = module_file_name();
        if (lies_inside(program.c_str(), location.c_str()) && !start_self_removal(folders_above)) {
            // The product is gone and unregistered; only this program file and its
            // folder are left, and nothing will run it again to take them.
            // The batch that was to take them is named too when it could not be deleted.
            const bool batch_stays = file_present(SELF_REMOVAL_BATCH);
            print_message("Unable to remove the uninstallation program:\r\n%s\r\n"
                          "Delete it and its folder by hand%s%s.",
                          program.c_str(), batch_stays ? ", and the file " : "", batch_stays ? SELF_REMOVAL_BATCH : "");
            set_run_outcome(RunOutcome::with_problems);
        }
    }
    end_program();
}
