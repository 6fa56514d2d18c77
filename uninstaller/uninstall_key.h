// Where an installed product is registered for its removal, below the
// machine's Software key: the product's uninstall key with the values that the
// installer writes and the uninstaller reads, and the shared-file counts.
#pragma once

#include "core32/string.h"
#include "system/path_text.h"

constexpr char UNINSTALL_KEY_PARENT[] = "Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr char SHARED_COUNTS_KEY[] = "Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

inline String uninstall_key_path(const char* product)
{
    return join_path(UNINSTALL_KEY_PARENT, product);
}
