/*
 * Keeps one line on a terminal up to date. begin starts the clock of a phase and draws at once,
 * parsed redraws when enough time has passed, and end wipes the line. Each drawing returns to the
 * first column, writes the new text and erases what a longer earlier line left behind it. The text
 * comes from a static function that is handed the elapsed seconds, so it depends on its arguments
 * alone.
 */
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
    // The steady clock does not jump when the system time is set, so no elapsed time comes out
    // negative.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Unit {
    double size;
    const char* name;
};

// The unit an amount is shown in: the largest it reaches, bytes below a kB.
Unit unit_for(double amount)
{
    static const Unit units[] = {{1e9, "GB"}, {1e6, "MB"}, {1e3, "kB"}};
    for (const Unit& unit : units) {
        if (amount >= unit.size)
            return unit;
    }
    return {1, "bytes"};
}

std::string in_unit(double amount, const Unit& unit)
{
    char text[32];
    std::snprintf(text, sizeof text, unit.size == 1 ? "%.0f" : "%.1f", amount / unit.size);
    return text;
}

// One unit for both numbers, chosen by the total: "35.1 of 71.2 MB".
std::string amounts(uint64_t done, uint64_t total)
{
    Unit unit = unit_for(static_cast<double>(total));
    return in_unit(static_cast<double>(done), unit) + " of " + in_unit(static_cast<double>(total), unit) + " " +
           unit.name;
}

std::string duration_text(double seconds)
{
    // Rounded up before it is split, so 59.2 seconds reads "1 min 0 s" and not "60 s".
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
    // A total of 0 has no percentage, and would be divided by. The division rounds down, so 100%
    // does not show before everything is done.
    if (total > 0)
        text += " (" + std::to_string(done * 100 / total) + "%)";
    // done > 0 keeps the rate, a divisor below, from being 0. For example 30 of 70 MB after 15
    // seconds gives 2.0 MB/s and 20 s left.
    if (seconds >= RATE_AFTER_SECONDS && done > 0) {
        double rate = static_cast<double>(done) / seconds;
        Unit unit = unit_for(rate);
        text += ", " + in_unit(rate, unit) + " " + unit.name + "/s";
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
    // The report that reaches the total is drawn however soon it comes, so the line does not stop
    // short of it.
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
    // The destructor calls this again; after the first call there is no line left to erase.
    if (!shown_)
        return;
    out_ << "\r\x1b[K";
    out_.flush();
    shown_ = false;
}
