// Where a parse hands its tokens, in input order: collected into a list, or
// written into a block as they come (the block of a large input is then made
// without holding all its tokens at once).
#pragma once

#include "tools/compressor.h"

#include <vector>

class TokenSink {
public:
    virtual void put(const Token& token) = 0;

protected:
    ~TokenSink() = default;
};

class TokenList final : public TokenSink {
public:
    void put(const Token& token) override { tokens.push_back(token); }
    std::vector<Token> tokens;
};

// Joins consecutive literal runs into one before they reach the sink behind it,
// so that a run is written with the fewest control bytes whoever cut it.
class LiteralJoiner final : public TokenSink {
public:
    explicit LiteralJoiner(TokenSink& next) : next_(next) {}

    void put(const Token& token) override
    {
        if (token.kind == TokenKind::literals) {
            pending_ += token.length;
            return;
        }
        flush();
        next_.put(token);
    }

    // Hands on the literal run still held; call once the parse has ended.
    void flush()
    {
        if (pending_ > 0)
            next_.put({TokenKind::literals, pending_, 0, 0});
        pending_ = 0;
    }

private:
    TokenSink& next_;
    uint32_t pending_ = 0;
};
