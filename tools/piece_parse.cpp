#include "tools/piece_parse.h"

#include "archive/compressed_block.h"
#include "tools/hash_chain.h"
#include "tools/lazy_parse.h"
#include "tools/match_table.h"
#include "tools/shortest_path.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What one thread keeps from piece to piece.
struct PieceWorker {
    HashChains chains;
    GramChains grams;
    MatchScratch matches;
    MatchTable table;
    PathScratch path;
};

void parse_piece(const uint8_t* data, size_t size, size_t index, const CompressionLevel& level, PieceWorker& worker,
                 std::vector<Token>& out)
{
    size_t start = index * PARSE_PIECE_SIZE;
    size_t end = std::min(size, start + PARSE_PIECE_SIZE);
    size_t history = start - std::min<size_t>(start, DISTANCE_MAX);
    if (level.parse == Parse::lazy) {
        lazy_parse(data, history, start, end, level, worker.chains, out);
    } else if (level.parse == Parse::chain_path) {
        find_matches_on_chains(data, history, start, end, level.max_chain, static_cast<size_t>(level.nice_length),
                               worker.grams, worker.table);
        shortest_path(data + start, worker.table, worker.path, out);
    } else {
        find_matches(data, history, start, end, worker.matches, worker.table);
        shortest_path(data + start, worker.table, worker.path, out);
    }
}

// Pieces parsed by a pool of threads and handed on in order by the caller's
// thread. Threads run at most LOOKAHEAD pieces ahead of the one handed on last,
// so that finished pieces do not pile up behind a slow one.
class PiecePool {
public:
    // The piece count rounds up, so two and a half pieces' worth of input makes 3. The threads
    // start in the body, when the other members are ready, because work() reads them at once.
    PiecePool(const uint8_t* data, size_t size, const CompressionLevel& level, unsigned threads)
        : data_(data), size_(size), level_(level), pieces_((size + PARSE_PIECE_SIZE - 1) / PARSE_PIECE_SIZE),
          lookahead_(2 * static_cast<size_t>(threads)), tokens_(pieces_), done_(pieces_, 0)
    {
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this] { work(); });
    }

    ~PiecePool()
    {
        {
            // Set under the mutex: otherwise a worker that has just tested its condition, but does
            // not sleep yet, could miss the wake-up and the join would hang. A worker in the
            // middle of a piece finishes it first.
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    size_t pieces() const { return pieces_; }

    // The tokens of piece index, once parsed; pieces are taken in order, each once.
    std::vector<Token> take(size_t index)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return done_[index] || failure_; });
        // A failure in any piece ends the whole parse, even when the piece asked for is done.
        if (failure_)
            std::rethrow_exception(failure_);
        std::vector<Token> tokens = std::move(tokens_[index]);
        // Moves the window on: with 4 threads lookahead_ is 8, so pieces 0 to 7 may start at
        // first, and piece 8 once piece 0 is taken.
        taken_ = index + 1;
        changed_.notify_all();
        return tokens;
    }

private:
    void work()
    {
        PieceWorker worker;
        for (;;) {
            size_t index;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || failure_ || next_ >= pieces_ || next_ < taken_ + lookahead_; });
                if (stopping_ || failure_ || next_ >= pieces_)
                    return;
                index = next_++;
            }
            std::vector<Token> tokens;
            try {
                parse_piece(data_, size_, index, level_, worker, tokens);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex_);
                // An exception that left the thread's function would end the program, so it is
                // kept for take() to throw again on the caller's thread.
                failure_ = std::current_exception();
                changed_.notify_all();
                return;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            tokens_[index] = std::move(tokens);
            done_[index] = 1;
            changed_.notify_all();
        }
    }

    const uint8_t* data_;
    size_t size_;
    // A reference, like the pointer data_: both must outlive the pool.
    const CompressionLevel& level_;
    size_t pieces_;
    size_t lookahead_;
    std::vector<std::vector<Token>> tokens_;
    std::vector<char> done_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t next_ = 0;  // the next piece a thread takes up
    size_t taken_ = 0; // pieces handed on
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

} // namespace

unsigned parse_threads()
{
    return std::min(MAX_PARSE_THREADS, std::max(1u, std::thread::hardware_concurrency()));
}

void parse_in_pieces(const uint8_t* data, size_t size, const CompressionLevel& level, unsigned threads,
                     TokenSink& sink, ParseProgress* progress)
{
    LiteralJoiner joined(sink);
    const size_t pieces = (size + PARSE_PIECE_SIZE - 1) / PARSE_PIECE_SIZE;
    auto hand_on = [&](size_t index, const std::vector<Token>& tokens) {
        for (const Token& token : tokens)
            joined.put(token);
        if (progress)
            progress->parsed(std::min(size, (index + 1) * PARSE_PIECE_SIZE));
    };
    // With one thread or one piece a pool gains nothing; the worker's buffers and the token vector
    // are reused from piece to piece.
    if (threads <= 1 || pieces <= 1) {
        PieceWorker worker;
        std::vector<Token> tokens;
        for (size_t index = 0; index < pieces; ++index) {
            tokens.clear();
            parse_piece(data, size, index, level, worker, tokens);
            hand_on(index, tokens);
        }
    } else {
        // More threads than pieces would find nothing to do.
        PiecePool pool(data, size, level, static_cast<unsigned>(std::min<size_t>(threads, pieces)));
        for (size_t index = 0; index < pieces; ++index)
            hand_on(index, pool.take(index));
    }
    joined.flush();
}
