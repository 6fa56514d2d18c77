// Where a Windows program keeps its Authenticode signature: signing appends a
// certificate table to the file, names it in the PE header's security directory
// entry (the table's file offset and size) and updates the header's checksum
// field. The byte layout of a signed installer is described in archive/FORMAT.md.
#pragma once

#include <cstdint>

// The first bytes of a program file that are read for its PE header. Linkers put
// the header within the first page; one that starts later counts as no header.
constexpr int32_t PE_HEADER_READ_SIZE = 4096;

// Signing pads the file with zero bytes up to this alignment before the table.
constexpr int32_t CERTIFICATE_TABLE_ALIGNMENT = 8;

struct SignatureFields {
    int32_t checksum_field = 0; // file offset of the header's checksum field (4 bytes); 0: no PE header
    int32_t security_entry = 0; // file offset of the security directory entry (8 bytes); 0: none
    uint32_t table_offset = 0;  // the certificate table that the entry names
    uint32_t table_size = 0;
};

// Reads the PE header from the first n bytes of a program file. Every offset is
// held against n and against the header's own sizes; a header that is missing,
// cut short or malformed gives zeros, a header without a security entry gives
// only the checksum field.
SignatureFields find_signature_fields(const uint8_t* start, int32_t n);

// True when the certificate table that the security entry names ends a file of
// file_size bytes and leaves room for a trailer before it: the file is signed.
bool signature_ends_file(const SignatureFields& fields, int64_t file_size);

// Zeroes those bytes of the checksum field and the security entry that lie among
// the n bytes at bytes, which stand at position in the file.
void clear_signature_fields(const SignatureFields& fields, uint8_t* bytes, int64_t position, int32_t n);
