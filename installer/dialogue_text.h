// Texts of the dialogue before an installation that depend on data only.
#pragma once

#include "core32/string.h"

// How an installed version compares with the one being installed: "A previous
// copy" when either reads as 0, else "The same version", "An older version" or
// "A newer version" (of the installed one). The installed text is read from
// its first number (commas dropped); the archive's from its first character, so
// a version that starts with a letter reads as 0.
const char* installed_version_words(const String& installed_version, const char* archive_version);

// Stands for the Windows directory in the welcome text and in the default
// installation directory.
inline constexpr char OS_PLACEHOLDER[] = "<os>";

// One piece of the welcome text at position at (below its length): the plain
// text up to the next '<', or the value that the placeholder there stands for
// ("<" itself when none starts there). Sets piece to its first character and
// length to its length; returns the position after it. Shown piece by piece, a
// long text full of placeholders is never held whole.
int next_welcome_piece(const String& text, int at, const char* product, const char* os, const char*& piece,
                       int& length);

