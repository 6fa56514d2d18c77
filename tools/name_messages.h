// How the builder shows a name in its messages: the manifest's refusals and the
// reader's findings both say which name breaks which rule of archive/name_rules.h.
#pragma once

#include "archive/name_rules.h"

#include <cstddef>
#include <string>

// The bytes of a name that a message shows; a longer name is cut there.
constexpr size_t SHOWN_NAME_BYTES = 80;

// The name in double quotes; a long one is cut after its first bytes and its
// length is given instead, so that one message stays one readable line.
std::string quoted_name(const std::string& name);
// The same for a name of which only the start is held (at least its first
// SHOWN_NAME_BYTES + 1 bytes); length is the whole name's.
std::string quoted_name(const std::string& start, size_t length);

// "<what> "<name>" <reason>", e.g. `the label "..\x" would leave its destination folder (...)`.
std::string name_fault_message(const std::string& what, const std::string& name, NameFault fault);
std::string name_fault_message(const std::string& what, const std::string& start, size_t length, NameFault fault);
