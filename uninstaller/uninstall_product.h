// Removing an installed product by what its installation recorded: its
// uninstall record (product/uninstall_record.h) and the installed-file list.
#pragma once

#include "core32/string.h"

// Removes the installed product of that name. true when it was removed
// completely and unregistered; false when it is not installed, its key cannot
// be opened or any problem was met (the product then stays registered and a
// later run finishes the job). A No to the confirmation ends the process, and
// so does a pre-uninstallation batch that cannot be started (fatal).
//
// What a run with problems leaves for the next one: UninstallBatch1 is gone
// once it ran; ProductFonts holds the fonts that stay; Uninstall.DAT the files
// that stay; SharedFiles is gone once the counts were taken down, so no count
// is taken down twice (it stays only when the counts key cannot be opened);
// ProductRegistry is gone; UninstallBatch2 and the key itself remain. A font
// that the system will not unload counts as removed once its file is deleted
// or missing (a font added by AddFontResource is gone after a restart anyway).
//
// Only the folders the key names are acted on: without an installation folder
// (a key that a failed installation left) no file list, batch or folder is
// touched. Fonts and shared files are counted per product: one that another
// product still uses stays. removed_location (may be null) receives the
// installation folder when the key named one, else an empty text.
// made_folders_above: how many folders above it the installation made.
bool uninstall_product(const String& product, String* removed_location = nullptr,
                       int* made_folders_above = nullptr);

// Deletes Software\path below HKEY_CURRENT_USER (current_user) or
// HKEY_LOCAL_MACHINE, then each parent key while it has become empty, at most
// 20 keys; Software itself is never deleted. true when nothing of the chain
// is left that should have gone: the product's key is gone (now or before)
// and no parent stays empty.
bool delete_registry_key_chain(const String& path, bool current_user);
