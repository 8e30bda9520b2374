#pragma once
// Cuts a pattern into tokens and knows which characters are special where.

#include "pattern/buffer.h"
#include "pattern/pattern_text.h"

struct Token {
    unsigned char ch = 0;
    bool special = false;  // a metacharacter, not standing for itself
    int pos = 0;           // in the pattern

    bool is(unsigned char c) const { return special && ch == c; }
    bool is_end() const { return special && ch == 0; }
};

// Room inside the list for the tokens of a typical code rule.
constexpr int kInlineTokens = 48;
// Every token of a pattern, then end tokens: the end token itself and two more, so that the
// parser's window (current, next and the one after) never reads past the list.
using TokenList = Buffer<Token, kInlineTokens>;

// Which tokens come out depends only on the pattern (never on the parser), so the whole
// pattern is cut once, and the parser returns to an earlier token by its index.
class Tokeniser {
public:
    Tokeniser(PatternText text, bool extended) : text_(text), extended_(extended) {}

    // Appends every token of the pattern and the end tokens to tokens.
    void read_all(TokenList& tokens);

private:
    enum Conversion : int { kNoConversion, kToLower, kToUpper };

    int byte(int at) const { return at < text_.length ? text_.data[at] : -1; }
    bool make(Token& token, unsigned char ch, bool special, int length) {
        token.ch = ch;
        token.special = special;
        token.pos = pos_;
        pos_ += length;
        return true;
    }
    // Reads the bytes that need no look around (outside quoting and the extended flag).
    void read_common();
    // Reads one step; false when it skipped text without producing a token.
    bool step(Token& token);
    bool escape(Token& token);
    int hex_value(int from, int max_digits, int& digits) const;

    PatternText text_;
    bool extended_ = false;
    int pos_ = 0;
    int depth_ = 0;  // open brackets
    bool quoting_ = false;
    int conversion_ = kNoConversion;
    // While reading: the first token of this pattern and where the next one goes.
    Token* first_ = nullptr;
    Token* out_ = nullptr;

    // The token read last (n 1) or the one before it (n 2); a plain token before the first.
    Token last(int n) const { return out_ - first_ >= n ? out_[-n] : Token(); }
};
