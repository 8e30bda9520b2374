#pragma once

#include "pattern/pattern_element.h"

// An anchor that consumes nothing; negated when not positive.
class BoundaryElement : public PatternElement {
public:
    enum Kind : int {
        kTextStart,
        kTextEnd,
        kTextEndOrFinalBreak,  // also before a final LF or CR LF
        kLineStart,
        kLineEnd,
        kWordBoundary,
    };
    BoundaryElement(int kind, bool positive);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;
    bool add_to_automaton(AutomatonBuilder& builder, AutomatonFragment& out) const override;

private:
    bool holds(const MatchContext& context) const;

    int kind_;
    bool positive_;
};
