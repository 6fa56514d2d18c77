#include "product/installed_files.h"

#include "core32/growing_block.h"

#include <cstring>

namespace {

// Created after the library start-up (101) and the registry module's key
// stack (102), before the installer's other global objects (104 on).
__attribute__((init_priority(103))) GrowingBlock installed_file_list;

} // namespace

void record_installed_path(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return;
    installed_file_list.append(path, static_cast<int32_t>(std::strlen(path)));
    installed_file_list.append("\r\n", 2);
}

const char* installed_file_list_text()
{
    return installed_file_list.text();
}

size_t installed_file_list_length()
{
    return static_cast<size_t>(installed_file_list.size());
}

// Out of line: the removal empties the list before and after its work.
__attribute__((noinline)) void clear_installed_file_list()
{
    installed_file_list.clear();
}
