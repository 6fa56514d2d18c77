// The stub's checksum as the reader tests it. The builder computes it over the
// stub with the fields that signing sets written as zero, and signing changes
// them afterwards; other writers computed it over the stub as it stood. A stored
// checksum therefore holds when it matches either form (archive/FORMAT.md).
#pragma once

#include "archive/pe_signature.h"

#include <cstdint>

class StubChecksum {
public:
    explicit StubChecksum(const SignatureFields& fields) : fields_(fields) {}

    // Adds the next n bytes of the stub and zeroes the signature fields among
    // them, so the pieces become the stub as the builder wrote it. Every piece
    // but the last must be a whole number of 4-byte words.
    void clear_and_add(uint8_t* piece, int32_t n);

    // True when stored is the checksum of the stub as it stood or as cleared.
    bool matches(uint32_t stored) const;

private:
    SignatureFields fields_;
    int64_t position_ = 0;
    uint32_t raw_sum_ = 0;     // the pieces' words and left-over bytes, as read
    uint32_t cleared_sum_ = 0; // the same with the signature fields zero
};
