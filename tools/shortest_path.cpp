#include "tools/shortest_path.h"

#include "archive/compressed_block.h"

#include <algorithm>
#include <cstddef>

namespace {

// Every token's price, in the bytes encode_tokens writes.
constexpr uint32_t SHORT_LITERAL_CONTROL = 1;
constexpr uint32_t LONG_LITERAL_CONTROL_BYTES = 3;
constexpr uint32_t TOKEN_BYTES = 3; // a fill or a copy

enum Step : uint32_t { literal_step = 0, copy_step = 1, fill_step = 2 };
constexpr int STEP_SHIFT = 30;
constexpr uint32_t START_MASK = (uint32_t{1} << STEP_SHIFT) - 1;

// A double-ended queue of positions over a ring, for sliding-window minima:
// positions in increasing order, their values increasing too, so the front is the
// cheapest one still in the window. Each position is kept with its value, so that
// the comparisons do not wait on another array.
class MinQueue {
public:
    using Entry = WindowEntry;

    MinQueue(Entry* ring, size_t capacity) : ring_(ring), mask_(capacity - 1) {}

    bool empty() const { return head_ == tail_; }
    const Entry& front() const { return ring_[head_ & mask_]; }
    void pop_front() { ++head_; }
    void clear() { head_ = tail_; }

    // Adds pos, dropping every position before it that is no cheaper: pos stays
    // in the window at least as long as they do.
    void push(uint32_t pos, uint32_t value)
    {
        while (tail_ != head_ && ring_[(tail_ - 1) & mask_].value >= value)
            --tail_;
        ring_[tail_++ & mask_] = {value, pos};
    }

private:
    Entry* ring_;
    size_t mask_;
    size_t head_ = 0;
    size_t tail_ = 0;
};

// Ring sizes: powers of two above the most positions each window holds.
constexpr size_t LONG_RING = 65536;
constexpr size_t COPY_RING = 256;
constexpr size_t FILL_RING = 512;

} // namespace

void shortest_path(const uint8_t* piece, const MatchTable& table, PathScratch& scratch, std::vector<Token>& out)
{
    const uint32_t n = static_cast<uint32_t>(table.length.size());
    if (n == 0)
        return;
    std::vector<uint32_t>& cost = scratch.cost;
    std::vector<uint32_t>& step = scratch.step;
    cost.resize(n + 1);
    step.resize(n + 1);
    scratch.queue.resize(LONG_RING + COPY_RING + FILL_RING);
    MinQueue::Entry* ring = scratch.queue.data();
    MinQueue long_literals(ring, LONG_RING);
    MinQueue copies(ring + LONG_RING, COPY_RING);
    MinQueue fills(ring + LONG_RING + COPY_RING, FILL_RING);

    // A long literal token from j to k costs k - j bytes and its control bytes, so
    // its starts compare by cost[j] - j (kept above zero by adding n); a fill or
    // copy costs the same at any length, so those compare by cost[j].
    const uint8_t* length = table.length.data();
    const uint16_t* fill = table.fill.data();

    // The long token's start: the least value of all starts so far (the latest
    // of equals), which is the least in reach while it is in reach; only when it
    // is not, and the token could still be the cheapest, the window of the last
    // LONG_LITERAL_MAX starts is brought up to date and asked (seldom: the least
    // value is mostly the latest, as every token that saves bytes lowers it).
    WindowEntry least = {UINT32_MAX, 0};
    uint32_t pushed = 0; // starts before it are in long_literals
    auto farthest_literals = [&](uint32_t k) {
        if (pushed + LONG_LITERAL_MAX < k) {
            long_literals.clear();
            pushed = k - LONG_LITERAL_MAX;
        }
        for (; pushed < k; ++pushed)
            long_literals.push(pushed, cost[pushed] + n - pushed);
        while (long_literals.front().pos + LONG_LITERAL_MAX < k)
            long_literals.pop_front();
        return long_literals.front();
    };

    cost[0] = 0;
    uint32_t last = 0; // cost[k - 1]
    // The cheapest way to write the first k bytes that ends in a run of literals
    // written as short tokens: where the run starts, and the bytes in its last
    // token. Of two such runs, the one that costs less is never worse later, as
    // their next control bytes come at most one apart; of two that cost the same,
    // the one with fewer bytes in its last token. So one run is kept, and it
    // costs what the cheapest short token from any of the 127 bytes before would.
    struct ShortRun {
        uint32_t cost;
        uint32_t from;
        uint32_t in_token;
    } run = {UINT32_MAX / 2, 0, 1};
    for (uint32_t k = 1; k <= n; ++k) {
        // The short run: a new one from k - 1 on a tie (it can take more bytes
        // before its next control byte).
        const uint32_t extended = run.cost + 1 + (run.in_token == SHORT_LITERAL_MAX);
        if (last + 1 + SHORT_LITERAL_CONTROL <= extended) {
            run = {last + 1 + SHORT_LITERAL_CONTROL, k - 1, 1};
        } else {
            run.cost = extended;
            run.in_token = run.in_token == SHORT_LITERAL_MAX ? 1 : run.in_token + 1;
        }
        const uint32_t key = last + n - (k - 1);
        if (key <= least.value)
            least = {key, k - 1};

        // The starts whose copies (or fills) reach k form one stretch ending at
        // k - shortest (one that reaches k from j reaches it from every start after
        // j too): when k - shortest reaches nothing, no earlier start reaches k or
        // beyond.
        auto slide = [&](MinQueue& queue, uint32_t shortest, const auto* longest) {
            if (k < shortest)
                return;
            uint32_t j = k - shortest;
            if (longest[j] != 0)
                queue.push(j, cost[j]);
            else
                queue.clear();
            while (!queue.empty() && queue.front().pos + longest[queue.front().pos] < k)
                queue.pop_front();
        };
        slide(copies, MATCH_MIN, length);
        slide(fills, FILL_MIN, fill);

        uint32_t from = run.from;
        uint32_t best = run.cost;
        uint32_t kind = literal_step;
        if (least.value - n + k + LONG_LITERAL_CONTROL_BYTES < best) {
            const WindowEntry far = least.pos + LONG_LITERAL_MAX >= k ? least : farthest_literals(k);
            const uint32_t long_cost = far.value - n + k + LONG_LITERAL_CONTROL_BYTES;
            if (long_cost < best) {
                best = long_cost;
                from = far.pos;
            }
        }
        // On a tie, literals: the way back then takes the token that starts
        // earliest (a run of 262 is a fill of 261, then one literal).
        if (!fills.empty() && fills.front().value + TOKEN_BYTES < best) {
            from = fills.front().pos;
            best = fills.front().value + TOKEN_BYTES;
            kind = fill_step;
        }
        if (!copies.empty() && copies.front().value + TOKEN_BYTES < best) {
            from = copies.front().pos;
            best = copies.front().value + TOKEN_BYTES;
            kind = copy_step;
        }
        cost[k] = best;
        last = best;
        step[k] = kind << STEP_SHIFT | from;
    }

    // Back from the end, then the tokens in order.
    const size_t first = out.size();
    for (uint32_t k = n; k > 0;) {
        uint32_t from = step[k] & START_MASK;
        uint32_t length_here = k - from;
        switch (step[k] >> STEP_SHIFT) {
        case literal_step:
            out.push_back({TokenKind::literals, length_here, 0, 0});
            break;
        case copy_step:
            out.push_back({TokenKind::match, length_here, table.distance[from], 0});
            break;
        default:
            out.push_back({TokenKind::fill, length_here, 0, piece[from]});
            break;
        }
        k = from;
    }
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}
