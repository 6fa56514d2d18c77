#include "system/line_reader.h"

namespace {

constexpr int32_t PIECE_SIZE = 65536;

} // namespace

bool LineReader::open(const char* path)
{
    position_ = filled_ = 0;
    passed_over_ = 0;
    failed_ = false;
    return path != nullptr && file_.open_read(path, false /*exclusive*/);
}

bool LineReader::fill()
{
    if (!file_.is_open())
        return false;
    if (piece_.size() < PIECE_SIZE)
        piece_.resize(PIECE_SIZE);
    int32_t n = file_.read_up_to(piece_.data(), PIECE_SIZE);
    if (n <= 0) {
        // The end of the file ends the lines; a read that fails ends them early.
        failed_ = n < 0;
        file_.close();
        return false;
    }
    position_ = 0;
    filled_ = n;
    return true;
}

bool LineReader::next(String& line)
{
    line.clear();
    bool too_long = false;
    for (;;) {
        bool at_end = position_ >= filled_ && !fill();
        if (!at_end) {
            const char* bytes = reinterpret_cast<const char*>(piece_.data());
            int32_t start = position_;
            while (position_ < filled_ && bytes[position_] != '\r' && bytes[position_] != '\n')
                ++position_;
            int32_t length = position_ - start;
            if (!too_long && line.length() + length > LINE_READER_MAX_LINE) {
                too_long = true;
                line.clear();
            }
            if (!too_long)
                line.append(bytes + start, length);
            if (position_ == filled_)
                continue; // the line goes on in the next piece
            ++position_; // the line end; a pair makes an empty line, which is passed over
        }
        // The last line may have no line end.
        if (too_long) {
            ++passed_over_;
            too_long = false;
        } else if (!line.is_empty()) {
            return true;
        }
        if (at_end)
            return false;
    }
}
