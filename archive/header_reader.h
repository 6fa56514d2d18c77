// Reading the archive's header block from bytes already in memory.
#pragma once

#include "archive/archive_header.h"
#include "archive/read_fault.h"
#include "core32/buffer.h"

#include <cstdint>

// The archive preamble in front of the header block.
constexpr int32_t ARCHIVE_PREAMBLE_SIZE = 12; // magic, header block size, key word

// Decodes the stored header block (descrambles it with the key word, expands it
// when it is compressed) and reads every field into header. With FLAG_CHECKSUMS a
// checksum of the decoded header other than the key is corrupt (code 25); a
// negative data size is code 22, a name or text too long code 24, a start-menu
// folder that would leave the Programs folder code 120 (header then holds every
// field). A header that ends early reads as zeros and empty texts.
// compressed tells whether the block was a compressed block.
ReadFault read_header(Buffer& block, uint32_t key, ArchiveHeader& header, bool* compressed = nullptr);
