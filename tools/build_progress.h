// How far a build has come, told to a progress display. A build reads its
// sources, then compresses the data area: each phase begins with its size in
// bytes, and parsed() then tells how many of them are done (the compressor
// calls it about every MiB). What the listener does never changes the build.
#pragma once

#include "tools/compressor.h"

#include <cstdint>

class BuildProgress : public ParseProgress {
public:
    virtual void begin(const char* phase, uint64_t total_bytes) = 0;
    // The build has ended, or failed: whatever was shown goes.
    virtual void end() = 0;

protected:
    ~BuildProgress() = default;
};
