// A build's progress on a terminal: one line, redrawn in place at most ten
// times a second, such as "compressing 35.1 of 71.2 MB (49%), 2.0 MB/s, 18 s left".
// The caller shows it only on a terminal; on anything else nothing is written.
#pragma once

#include "tools/build_progress.h"

#include <functional>
#include <iosfwd>
#include <string>

class ProgressDisplay : public BuildProgress {
public:
    // Seconds from any fixed moment; the steady clock unless a test gives another.
    using Clock = std::function<double()>;
    explicit ProgressDisplay(std::ostream& out, Clock clock = {});
    // A line still standing goes, whatever ended the build.
    ~ProgressDisplay() { end(); }
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    void begin(const char* phase, uint64_t total_bytes) override;
    void parsed(size_t bytes_done) override;
    void end() override;

    // What the line says after seconds of a phase: the bytes done of the total,
    // and, once the rate can be told (half a second in), the rate and the time left.
    static std::string line(const std::string& phase, uint64_t done, uint64_t total, double seconds);

private:
    void draw(uint64_t done);

    std::ostream& out_;
    Clock clock_;
    std::string phase_;
    uint64_t total_ = 0;
    double started_ = 0;
    double drawn_at_ = 0;
    bool shown_ = false; // a line stands on the terminal
};
