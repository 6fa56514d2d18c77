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

// Takes the next name off the front of a SharedFiles text (quoted names joined
// by ";") into path, completed with the shared directory when it is a bare
// name. false when no name is left (also when the text does not start with a
// double quote).
inline bool take_shared_file(String& listed, const char* shared_dir, String& path)
{
    path = listed.take_quoted(0);
    if (path.is_empty())
        return false;
    make_absolute_name(path, shared_dir);
    listed.strip_first_char(';');
    return true;
}

// Appends one font to a ProductFonts text: its display name and its file name,
// each in double quotes and followed by a blank.
inline void append_font_item(String& fonts, const String& display_name, const String& file_name)
{
    fonts.append_char('"');
    fonts.append(display_name);
    fonts.append("\" \"");
    fonts.append(file_name);
    fonts.append("\" ");
}
