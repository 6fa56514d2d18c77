// Fonts made known to the system. AddFontResourceA alone lasts until the user
// logs off (under Wine: only inside the calling process), so an installed font
// is also recorded where Windows keeps its installed fonts, the machine's
// Software\Microsoft\Windows NT\CurrentVersion\Fonts, which loads it at every
// start. Nothing here prints.
#pragma once

#include "core32/string.h"

// The registry value that records a font: its display name (the file name
// when that is empty) and the kind that the file's extension tells, such as
// "DejaVu Sans (TrueType)".
String font_value_name(const char* display_name, const char* file_name);

// Loads the font file (a name inside the Fonts folder) and records it under
// the display name. false, nothing recorded, when the system refuses the font,
// and false also when the record cannot be written (the font is then loaded
// for this session only).
bool add_font(const char* display_name, const char* file_name);

// Unloads the font; true when the system did so.
bool unload_font(const char* file_name);

// Deletes the font's record; true when it is gone afterwards.
bool forget_font(const char* display_name, const char* file_name);

// Tells every top-level window that the set of fonts has changed, without
// waiting for any particular answer.
void broadcast_font_change();
