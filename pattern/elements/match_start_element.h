#pragma once

#include "pattern/pattern_element.h"

// "\G" with the global flag: holds where the match attempt started; consumes nothing.
class MatchStartElement : public PatternElement {
public:
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;
};
