#include "tools/lazy_parse.h"

#include "archive/compressed_block.h"

#include <algorithm>
#include <cstdint>

namespace {

class LazyParse {
public:
    LazyParse(const uint8_t* data, size_t end, const CompressionLevel& level, HashChains& chains)
        : data_(data), end_(end), level_(level), chains_(chains)
    {
    }

    void run(size_t start, std::vector<Token>& out)
    {
        size_t literal_start = start;
        size_t pos = start;
        while (pos < end_) {
            MatchCandidate best = best_at(pos);
            if (best.length == 0) {
                ++pos;
                continue;
            }
            // A longer token one or two bytes on is worth the literals it leaves behind.
            for (int step = 1; step <= level_.lazy && best.length < static_cast<size_t>(level_.nice_length);) {
                if (pos + step >= end_)
                    break;
                MatchCandidate later = best_at(pos + step);
                if (later.length > best.length + static_cast<size_t>(step - 1)) {
                    pos += step;
                    best = later;
                    step = 1;
                } else {
                    ++step;
                }
            }
            if (level_.earlier_next)
                best.length = cut_for_further_reach(pos, best);
            if (pos > literal_start)
                out.push_back({TokenKind::literals, static_cast<uint32_t>(pos - literal_start), 0, 0});
            if (best.distance == 0)
                out.push_back({TokenKind::fill, static_cast<uint32_t>(best.length), 0, data_[pos]});
            else
                out.push_back(
                    {TokenKind::match, static_cast<uint32_t>(best.length), static_cast<uint32_t>(best.distance), 0});
            pos += best.length;
            literal_start = pos;
        }
        if (end_ > literal_start)
            out.push_back({TokenKind::literals, static_cast<uint32_t>(end_ - literal_start), 0, 0});
    }

private:
    // The length to take of the token `best` at pos: all of it, or one byte less
    // when a token starting at its last byte reaches further than the one after
    // it would. Every copy and fill costs the same three bytes, so how far the
    // next token reaches is what counts. The chains are searched only so deep:
    // the search one byte earlier walks another chain and may find a source that
    // the search at the end missed (an exhaustive one would find it there too).
    size_t cut_for_further_reach(size_t pos, const MatchCandidate& best)
    {
        const size_t stop = pos + best.length;
        const size_t shortest = best.distance == 0 ? FILL_MIN : MATCH_MIN;
        if (stop >= end_ || best.length <= shortest)
            return best.length;
        MatchCandidate before = best_at(stop - 1); // searched first: a search sees only the positions before it
        MatchCandidate after = best_at(stop);
        if (before.length > after.length + 1)
            return best.length - 1;
        return best.length;
    }

    // best_at of the last few positions asked for, searched once each: the lazy
    // step and the cut above ask for the same positions again.
    MatchCandidate best_at(size_t pos)
    {
        Remembered& slot = remembered_[pos % REMEMBERED];
        if (slot.pos != pos) {
            slot.pos = pos;
            slot.best = search_at(pos);
        }
        return slot.best;
    }

    // The longest token that can start at pos: a fill run or a match, whichever
    // covers more (both cost three bytes).
    MatchCandidate search_at(size_t pos)
    {
        MatchCandidate best;
        size_t run = run_length(pos);
        if (run >= static_cast<size_t>(FILL_MIN))
            best.length = run;
        if (best.length >= static_cast<size_t>(level_.nice_length))
            return best;
        chains_.insert_up_to(pos);
        MatchCandidate match = chains_.longest_match(pos, best.length, MATCH_MAX, level_.max_chain,
                                                     static_cast<size_t>(level_.nice_length));
        return match.length > best.length ? match : best;
    }

    size_t run_length(size_t pos) const
    {
        size_t end = std::min(end_, pos + FILL_MAX);
        size_t i = pos + 1;
        while (i < end && data_[i] == data_[pos])
            ++i;
        return i - pos;
    }

    const uint8_t* data_;
    size_t end_;
    const CompressionLevel& level_;
    HashChains& chains_;

    struct Remembered {
        size_t pos = SIZE_MAX;
        MatchCandidate best;
    };
    static constexpr size_t REMEMBERED = 4;
    Remembered remembered_[REMEMBERED];
};

} // namespace

void lazy_parse(const uint8_t* data, size_t history, size_t start, size_t end, const CompressionLevel& level,
                HashChains& chains, std::vector<Token>& out)
{
    chains.restart(data, end, history);
    LazyParse(data, end, level, chains).run(start, out);
}
