#pragma once

#include "pattern/pattern_element.h"

// Its element count times in a row, backtracking like a sequence of count copies.
class FixedRepeatElement : public PatternElement {
public:
    FixedRepeatElement(const PatternElement* element, int count);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;
    bool add_to_automaton(AutomatonBuilder& builder, AutomatonFragment& out) const override;

private:
    const PatternElement* element_;
    int count_;
};
