// Path texts: pure string work on backslash-separated Windows paths; nothing
// here touches the file system.
#pragma once

#include "core32/string.h"

// Appends ext (with a dot unless ext starts with one) when the last component
// of name has no dot; false when name already has an extension.
bool add_default_extension(String& name, const char* ext);
