#include "archive/open_archive.h"

#include "core32/fatal.h"
#include "installer/install_state.h"

#include <cstdint>

namespace {

// A word that cannot be read in full counts as 0.
int32_t read_int32(File& file)
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (!file.read_block(bytes, 4))
        return 0;
    return static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                                uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

} // namespace

void open_archive(InstallState& state)
{
    if (!state.archive.open_read(state.own_path.c_str(), false /*exclusive*/))
        fatal_error("Error code 1: The self-extracting archive could not open itself.  Filename:\n%s",
                    state.own_path.c_str());

    int32_t trailer = 0;
    if (state.archive.seek_from_end(-4))
        trailer = read_int32(state.archive);
    state.archive_offset = trailer;
    if (trailer == 0)
        fatal_error("This program performs installations and uninstallations.\r\n"
                    "There is no installation archive present.\r\n"
                    "No Uninstallation parameters were specified.\r\n\r\n"
                    "You should not delete this program or execute it directly.");

    // Reading the header block arrives with the archive reader.
    fatal_error("This setup program cannot read the installation archive appended to it:\n%s",
                state.own_path.c_str());
}
