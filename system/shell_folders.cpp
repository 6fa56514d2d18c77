#include "system/shell_folders.h"

#include "system/registry.h"

#include "core32/fatal.h"

namespace {

// The key below Software; its name alone is what the fatal error shows.
constexpr char CURRENT_VERSION_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr int SOFTWARE_PREFIX_LENGTH = sizeof "Software\\" - 1;

// The value name in the key Software\Microsoft\Windows\CurrentVersion and
// below it below_key (which starts and ends with a backslash) of root.
String current_version_value(RegKey root, const char* below_key, const char* name)
{
    CHECK(name != nullptr);
    String path(CURRENT_VERSION_KEY);
    path.append(below_key);
    path.append(name);
    return reg_get_string_at(root, path.c_str());
}

} // namespace

String user_shell_folder(const char* name)
{
    return current_version_value(REG_CURRENT_USER, "\\Explorer\\Shell Folders\\", name);
}

String windows_setting(const char* name)
{
    return current_version_value(REG_LOCAL_MACHINE, "\\", name);
}

String desktop_folder()
{
    return user_shell_folder("Desktop");
}

String start_menu_folder()
{
    return user_shell_folder("Start Menu");
}

String startup_folder()
{
    return user_shell_folder("Startup");
}

String fonts_folder()
{
    return user_shell_folder("Fonts");
}

String program_files_folder()
{
    return windows_setting("ProgramFilesDir");
}

String common_files_folder()
{
    return windows_setting("CommonFilesDir");
}

namespace {

String windows_setting_or_die(const char* name)
{
    String folder = windows_setting(name);
    if (folder.is_empty())
        fatal_error("Unable to open registry key '%s'", CURRENT_VERSION_KEY + SOFTWARE_PREFIX_LENGTH);
    return folder;
}

} // namespace

String program_files_folder_or_die()
{
    return windows_setting_or_die("ProgramFilesDir");
}

String common_files_folder_or_die()
{
    return windows_setting_or_die("CommonFilesDir");
}
