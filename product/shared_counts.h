// The machine's counts of the products that use each shared file and font:
// one number per file, named by the file's full path, below the machine's
// Software key. An installation adds its count, its removal takes it away,
// and the file goes only when no product counts it any more.
#pragma once

#include "core32/register_arguments.h"
#include "core32/string.h"
#include "system/scoped_reg_key.h"

#include <cstdint>

inline constexpr char SHARED_COUNTS_KEY[] = "Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// The counts' key, open for the owner's scope (a ScopedRegKey); each call makes
// it current for its own duration. A missing count reads as 0.
class SharedCounts {
public:
    // Opens the key, creating it when it is missing; is_open() tells.
    IN_REGISTERS SharedCounts();
    SharedCounts(const SharedCounts&) = delete;
    SharedCounts& operator=(const SharedCounts&) = delete;

    bool is_open() const { return key_.is_open(); }

    IN_REGISTERS uint32_t count(const String& path) const;
    // One more product uses the file. false when the count stays as it was.
    IN_REGISTERS bool add(const String& path);
    // One product less: the count goes down by one, and with the last one
    // (a count of 1 or less) the value goes.
    IN_REGISTERS void release(const String& path);
    // Writes the count; 0 deletes the value. false when the count stays as it was.
    IN_REGISTERS bool set(const String& path, uint32_t count);

private:
    ScopedRegKey key_;
};
