#pragma once

#include "pattern/pattern_element.h"

// As few iterations as it can, one more on each backtrack.
class LazyRepeatElement : public PatternElement {
public:
    LazyRepeatElement(const PatternElement* element, int minimum, int extra);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;
    bool add_to_automaton(AutomatonBuilder& builder, AutomatonFragment& out) const override;

private:
    int match_next_bytes(MatchContext& context) const;

    const PatternElement* element_;
    int minimum_;
    int extra_;
};
