#include "uninstaller/installed_files.h"

// Created after the library start-up (101) and the registry module's key
// stack (102), before the installer's other global objects (104 on).
__attribute__((init_priority(103))) String installed_file_list;

void record_installed_path(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return;
    installed_file_list.append(path);
    installed_file_list.append("\r\n");
}
