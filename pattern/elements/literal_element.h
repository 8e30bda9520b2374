#pragma once

#include "pattern/pattern_element.h"

// A run of literal bytes, compared exactly or, with ignore case, after ASCII upper-casing.
class LiteralElement : public PatternElement {
public:
    using Bytes = ArenaList<unsigned char>;
    LiteralElement(Bytes bytes, bool backwards, bool ignore_case);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;
    bool add_to_automaton(AutomatonBuilder& builder, AutomatonFragment& out) const override;

private:
    Bytes bytes_;
    bool ignore_case_;
    ByteClass table_;  // for a run of one byte
};

// ASCII upper-casing of one byte.
inline unsigned char ascii_upper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}
