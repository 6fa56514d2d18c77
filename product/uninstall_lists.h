// The two lists of a product's uninstall record (product/uninstall_record.h):
// SharedFiles, the product's shared files, and ProductFonts, its fonts. The
// installation writes them and the removal reads them (and writes back what
// stays) through these functions only.
#pragma once

#include "archive/archive_header.h"
#include "archive/name_rules.h"
#include "core32/string.h"
#include "system/path_text.h"

// Appends text enclosed in double quotes. A double quote inside is written
// twice, so that take_quoted gives back exactly the text: a name with a quote
// can neither end its item early nor smuggle in another one.
inline void append_quoted(String& list, const String& text)
{
    list.append_char('"');
    for (const char* c = text.c_str(); *c != 0; ++c) {
        if (*c == '"')
            list.append_char('"');
        list.append_char(*c);
    }
    list.append_char('"');
}

// Appends one shared file's name to a SharedFiles text: quoted names joined by ";".
inline void append_shared_name(String& names, const String& name)
{
    if (!names.is_empty())
        names.append_char(';');
    append_quoted(names, name);
}

// One name of a SharedFiles text.
struct SharedFile {
    String name;              // as listed
    String path;              // the count's value name; empty for a name that names no file
    bool in_shared_directory; // the file lies in the shared directory: only then may it be deleted
};

// Takes the next name off the front of a SharedFiles text. false when no name
// is left (also when the text does not start with a double quote). A name the
// archive may carry for a shared file is a file of the shared directory (also
// one in a subfolder); a complete path (C:\...) is used as it stands, for its
// count only; any other name, or a bare name without a shared directory,
// names no file: nothing outside the shared directory is ever deleted.
inline bool take_shared_file(String& listed, const char* shared_dir, SharedFile& file)
{
    file.name = listed.take_quoted(0);
    if (file.name.is_empty())
        return false;
    listed.strip_first_char(';');
    file.path.clear();
    if (shared_dir[0] != 0 && entry_name_fault(file.name.c_str(), ENTRY_SHARED) == NameFault::none)
        file.path = join_path(shared_dir, file.name.c_str());
    else if (is_complete_path(file.name.c_str()))
        file.path = file.name;
    file.in_shared_directory = !file.path.is_empty() && lies_inside(file.path.c_str(), shared_dir);
    return true;
}

// Appends one font to a ProductFonts text: its display name and its file name,
// each in double quotes and followed by a blank.
inline void append_font_item(String& fonts, const String& display_name, const String& file_name)
{
    append_quoted(fonts, display_name);
    fonts.append_char(' ');
    append_quoted(fonts, file_name);
    fonts.append_char(' ');
}

// One quoted text of a ProductFonts item, after the blanks, tabs and line
// ends before it; false when none is there.
inline bool take_font_text(String& fonts, String& text)
{
    fonts.trim_left();
    text = fonts.take_quoted(0);
    return !text.is_empty();
}

// Takes the next item off the front of a ProductFonts text (blanks, tabs, CR
// and LF before each quoted text are skipped). false when no complete item is left.
inline bool take_font_item(String& fonts, String& display_name, String& file_name)
{
    return take_font_text(fonts, display_name) && take_font_text(fonts, file_name);
}

// The font file's path in the Fonts folder; empty when the name is not one the
// archive may carry for a font, or there is no Fonts folder.
inline String font_file_path(const char* fonts_folder, const String& file_name)
{
    if (fonts_folder[0] == 0 || entry_name_fault(file_name.c_str(), ENTRY_FONT) != NameFault::none)
        return String();
    return join_path(fonts_folder, file_name.c_str());
}

// Calls act with the path in the Fonts folder of each font of a ProductFonts
// text; an item whose file is no file of the Fonts folder is passed over.
template <class Act>
void for_each_font_path(String fonts, const char* fonts_folder, Act act)
{
    for (String display_name, file_name; take_font_item(fonts, display_name, file_name);) {
        String path = font_file_path(fonts_folder, file_name);
        if (!path.is_empty())
            act(path);
    }
}
