#include "archive/open_archive.h"
#include "core32/fatal.h"
#include "installer/archive_contents.h"
#include "installer/banners.h"
#include "installer/install_state.h"
#include "installer/modes.h"
#include "system/path_text.h"

void run_install_mode(const char* argv0, const String& install_dir)
{
    // The state lives until the process ends: every phase ends the process itself.
    static InstallState state;

    print_installer_banner();
    state.install_dir = install_dir;
    state.own_path = argv0;
    add_default_extension(state.own_path, "EXE");
    open_archive(state);
    // The dialogue before the installation and the storing of files come here.
    read_archive_contents(state);
    end_program();
}
