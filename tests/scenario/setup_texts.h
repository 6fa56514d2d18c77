// What the setup program prints in every run: the
// banners, the bare program's message, the usage text and the fatal frame.
#pragma once

#include <string>

namespace scenario {

inline const std::string INSTALLER_BANNER = "Quorvane v2.5\r\nSetup program made by the Quorvane project.\n";
inline const std::string UNINSTALLER_BANNER =
    "Zembrin Uninstaller 2.5\r\nSetup program made by the Quorvane project.\n";

inline const std::string NO_ARCHIVE_MESSAGE =
    "This program performs installations and uninstallations.\r\n"
    "There is no installation archive present.\r\n"
    "No Uninstallation parameters were specified.\r\n\r\n"
    "You should not delete this program or execute it directly.";

inline const std::string USAGE_TEXT =
    "\n\nUsage:\nUninstall.EXE [/a] [/d:<dir>] [/n:<name>] [/u:<name>]\n\n"
    "/a\t\tAutomatic mode\n"
    "/d:\"dir\"\tOverride installation directory\n"
    "/n:\"name\"\tOverride product name\n"
    "/u:\"name\"\tUninstall product by name";

inline std::string fatal_frame(const std::string& message)
{
    return "\r\n\r\nFATAL ERROR: " + message + "\r\n\r\nPress any key to exit.\r\n";
}

} // namespace scenario
