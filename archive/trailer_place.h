// Where the archive's trailer stands in a program file: in its last four bytes,
// or, in a signed file, in front of the certificate table (archive/FORMAT.md,
// section 2). The caller owns the file and reads it for this code.
#pragma once

#include "archive/pe_signature.h"
#include "archive/word_aligned.h"

#include <cstdint>

// Random access to the program file.
class ProgramBytes {
public:
    // True when all n bytes at position could be read into dest.
    virtual bool read_at(int64_t position, void* dest, int32_t n) = 0;

protected:
    ~ProgramBytes() = default;
};

struct TrailerPlace {
    SignatureFields signature; // the fields of the program's PE header that signing sets
    bool is_signed = false;    // a certificate table ends the file
    int64_field end = 0;       // the position just after the trailer: the file's size unless signed
};

// Reads the PE header at the start of the file and, when a certificate table
// ends the file, the bytes in front of it and the archive magic where their
// candidate trailers point. Bytes that cannot be read count as an unsigned file.
TrailerPlace find_trailer(ProgramBytes& file, int64_t file_size);
