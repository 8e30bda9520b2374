#pragma once

#include "pattern/pattern_element.h"

// "(?>...)": the first way its element matches, never retried from inside.
class AtomicElement : public PatternElement {
public:
    explicit AtomicElement(const PatternElement* element);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;

private:
    const PatternElement* element_;
};
