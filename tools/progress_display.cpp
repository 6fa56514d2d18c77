#include "tools/progress_display.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace {

constexpr double REDRAW_SECONDS = 0.1;
constexpr double RATE_AFTER_SECONDS = 0.5;

double steady_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// One unit for both numbers, chosen by the larger: "35.1 of 71.2 MB".
std::string amounts(uint64_t done, uint64_t total)
{
    static const struct {
        double size;
        const char* name;
    } units[] = {{1e9, "GB"}, {1e6, "MB"}, {1e3, "kB"}};
    char text[64];
    for (const auto& unit : units) {
        if (static_cast<double>(total) >= unit.size) {
            std::snprintf(text, sizeof text, "%.1f of %.1f %s", static_cast<double>(done) / unit.size,
                          static_cast<double>(total) / unit.size, unit.name);
            return text;
        }
    }
    std::snprintf(text, sizeof text, "%llu of %llu bytes", static_cast<unsigned long long>(done),
                  static_cast<unsigned long long>(total));
    return text;
}

std::string duration_text(double seconds)
{
    long whole = std::lround(std::ceil(seconds));
    if (whole < 60)
        return std::to_string(whole) + " s";
    return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
}

} // namespace

ProgressDisplay::ProgressDisplay(std::ostream& out, Clock clock)
    : out_(out), clock_(clock ? std::move(clock) : Clock(steady_seconds))
{
}

std::string ProgressDisplay::line(const std::string& phase, uint64_t done, uint64_t total, double seconds)
{
    std::string text = phase + " " + amounts(done, total);
    if (total > 0)
        text += " (" + std::to_string(done * 100 / total) + "%)";
    if (seconds >= RATE_AFTER_SECONDS && done > 0) {
        double rate = static_cast<double>(done) / seconds;
        char shown[32];
        std::snprintf(shown, sizeof shown, "%.1f MB/s", rate / 1e6);
        text += std::string(", ") + shown;
        if (done < total)
            text += ", " + duration_text(static_cast<double>(total - done) / rate) + " left";
    }
    return text;
}

void ProgressDisplay::begin(const char* phase, uint64_t total_bytes)
{
    phase_ = phase;
    total_ = total_bytes;
    started_ = clock_();
    draw(0);
}

void ProgressDisplay::parsed(size_t bytes_done)
{
    double now = clock_();
    if (now - drawn_at_ >= REDRAW_SECONDS || bytes_done >= total_)
        draw(bytes_done);
}

void ProgressDisplay::draw(uint64_t done)
{
    drawn_at_ = clock_();
    out_ << "\r" << line(phase_, done, total_, drawn_at_ - started_) << "\x1b[K";
    out_.flush();
    shown_ = true;
}

void ProgressDisplay::end()
{
    if (shown_)
        out_ << "\r\x1b[K";
    out_.flush();
    shown_ = false;
}
