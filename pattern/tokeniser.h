#pragma once
// Cuts a pattern into tokens and knows which characters are special where.

#include "pattern/pattern_text.h"

struct Token {
    unsigned char ch = 0;
    bool special = false;  // a metacharacter, not standing for itself
    int pos = 0;           // in the pattern
    int length = 0;        // in pattern bytes

    bool is(unsigned char c) const { return special && ch == c; }
    bool is_end() const { return special && ch == 0; }
};

// Plain state, so that the parser can copy it to return to an earlier token.
class Tokeniser {
public:
    Tokeniser() = default;
    Tokeniser(PatternText text, bool extended) : text_(text), extended_(extended) {}

    // The next token; at the end of the pattern the end token (character 0, special).
    Token read();

private:
    enum Conversion : int { kNoConversion, kToLower, kToUpper };

    int byte(int at) const { return at < text_.length ? text_.data[at] : -1; }
    bool make(Token& token, unsigned char ch, bool special, int length);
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
    Token last_;         // the token read last
    Token before_last_;  // and the one before it
};
