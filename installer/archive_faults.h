// The setup program's words for what the archive reader found wrong: every
// fault of archive/ ends the run with the one message that belongs to it.
#pragma once

#include "archive/read_fault.h"

// Fatal: the message of the fault (which must be one).
[[noreturn]] void end_with_archive_fault(const ReadFault& fault);

// Fatal: the corrupt-archive message with the code.
[[noreturn]] void report_corrupt_archive(int code);

// Fatal: the message of a continuation piece that is missing or empty (kind
// piece_missing or piece_empty), with the piece's path.
[[noreturn]] void end_with_piece_fault(FaultKind kind, int disk);
