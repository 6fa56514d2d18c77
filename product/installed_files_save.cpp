#include "product/installed_files.h"
#include "product/program_state.h"
#include "system/directories.h"
#include "system/path_text.h"
#include "system/whole_files.h"

bool save_installed_file_list(const char* directory)
{
    String path = join_path(directory, INSTALLED_LIST_NAME);
    if (installed_file_list_length() == 0)
        return delete_file_if_present(path.c_str());
    return write_file_bytes(path.c_str(), installed_file_list_text(), installed_file_list_length());
}
