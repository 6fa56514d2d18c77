#include "core32/fatal.h"
#include "installer/banners.h"
#include "installer/file_storing.h"
#include "installer/pre_installation_dialogue.h"
#include "product/program_state.h"
#include "installer/registration.h"
#include "installer/setup_archive.h"
#include "installer/install_state.h"
#include "installer/modes.h"
#include "system/path_text.h"

#include <new>

void run_install_mode(const char* argv0, const String& install_dir)
{
    // The state lives until the process ends: every phase ends the process
    // itself. It is built here, once, in storage that costs nothing in the
    // program file, and never destroyed (no exit handler is registered for it).
    alignas(InstallState) static unsigned char storage[sizeof(InstallState)];
    InstallState& state = *new (storage) InstallState();

    print_installer_banner();
    state.install_dir = install_dir;
    state.own_path = argv0;
    add_default_extension(state.own_path, "EXE");
    open_archive(state);
    // Without a name the product could be neither registered nor found again.
    if (product_name.is_empty())
        fatal_error("This installation does not name its product.  Start it with /n:\"product name\".");
    // A damaged archive ends the run before anything is made on the machine.
    check_archive(state);
    run_pre_installation_dialogue(state);
    extract_and_store_files(state);
    register_installation(state);
}
