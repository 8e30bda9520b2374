#pragma once

#include "pattern/pattern_element.h"

// A lookahead or (with an element read right to left) a lookbehind: tests its element at the
// position, consumes nothing and is never retried from inside.
class LookaroundElement : public PatternElement {
public:
    LookaroundElement(const PatternElement* element, bool positive);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;

private:
    const PatternElement* element_;
    bool positive_;
};
