#include "system/shortcut.h"

#include "core32/fatal.h"
#include "system/com_owners.h"
#include "system/directories.h"
#include "system/injected_faults.h"
#include "system/path_text.h"
#include "system/shell_folders.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

// The ANSI path as a terminated wide text in wide (MAX_PATH characters);
// false when the conversion fails, as it does for a path that leaves no room
// for the terminator: a long path is refused rather than saved under a cut name.
bool to_wide_path(const String& path, WCHAR (&wide)[MAX_PATH])
{
    // The count includes the terminator: more than 1 for a path that is not empty.
    return MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH) > 1;
}

// Fills in the link object; false when it refuses any of the settings, since a
// link without its target, its arguments or its folder is not the one asked for.
bool set_link(IShellLinkA* link, const char* target, const char* arguments, const char* working_dir)
{
    if (FAILED(link->SetPath(target)))
        return false;
    if (FAILED(link->SetIconLocation(target, 0)))
        return false;
    if (arguments != nullptr && FAILED(link->SetArguments(arguments)))
        return false;
    if (working_dir != nullptr && FAILED(link->SetWorkingDirectory(working_dir)))
        return false;
    return true;
}

bool create_shortcut_below(const String& folder, const char* name, const char* target,
                           const char* arguments, const char* working_dir, String* out_path)
{
    // Without the folder the link would land in the current directory.
    String link_path = join_path(folder.c_str(), name);
    bool created = !folder.is_empty() && create_shortcut(link_path, target, arguments, working_dir);
    if (out_path != nullptr)
        *out_path = link_path;
    return created;
}

} // namespace

bool create_shortcut(String& link_path, const char* target, const char* arguments,
                     const char* working_dir)
{
    CHECK(target != nullptr);
    // Declared first so that it ends last: the interfaces below are released
    // before COM is.
    ScopedCom com;
    if (!com.ok())
        return false;

    ScopedComPtr<IShellLinkA> link;
    if (FAILED(com.create(CLSID_ShellLink, IID_IShellLinkA, link.out())) || !link)
        return false;
    if (!set_link(link.get(), target, arguments, working_dir))
        return false;

    ScopedComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.out())) || !file)
        return false;

    add_link_suffix(link_path);
    WCHAR wide_path[MAX_PATH];
    if (!to_wide_path(link_path, wide_path))
        return false;
    // A folder that cannot be made shows as a failing Save.
    create_directory_tree(parent_directory(link_path.c_str()).c_str());
    if (injected_failure(SystemCall::file, "save shortcut", link_path.c_str()))
        return false;
    return file->Save(wide_path, TRUE) == S_OK;
}

bool create_desktop_shortcut(const char* name, const char* target, const char* arguments,
                             const char* working_dir, String* out_path)
{
    return create_shortcut_below(desktop_folder(), name, target, arguments, working_dir, out_path);
}

bool create_start_menu_shortcut(const char* name, const char* target, const char* arguments,
                                const char* working_dir, String* out_path)
{
    return create_shortcut_below(start_menu_folder(), name, target, arguments, working_dir,
                                 out_path);
}
