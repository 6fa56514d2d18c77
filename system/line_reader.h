// Reads a text file one line at a time, in pieces through one reused block, so
// a file of any size is read without holding it whole. A line ends at CR LF,
// LF CR, a lone CR or a lone LF; empty lines are passed over. Nothing prints.
#pragma once

#include "core32/string.h"
#include "system/file.h"

// The longest line handed out: the longest path Windows knows. A longer line
// is no path at all; it is passed over and counted.
constexpr int LINE_READER_MAX_LINE = 32767;

class LineReader {
public:
    // false when the file cannot be opened (read, not exclusive).
    IN_REGISTERS bool open(const char* path);
    // The next line that is not empty, without its line end; false at the end
    // of the file or when it cannot be read further.
    IN_REGISTERS bool next(String& line);
    // How many lines were longer than LINE_READER_MAX_LINE.
    int lines_passed_over() const { return passed_over_; }
    // A read failed before the end of the file: next ended early.
    bool failed() const { return failed_; }

private:
    IN_REGISTERS bool fill();

    File file_;
    Buffer piece_;
    int32_t position_ = 0;
    int32_t filled_ = 0;
    int passed_over_ = 0;
    bool failed_ = false;
};
