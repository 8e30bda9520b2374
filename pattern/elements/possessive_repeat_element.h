/*
 * At least minimum_ iterations have to succeed and up to extra_ more may follow; match_next only
 * undoes the whole run.
 */
#pragma once

#include "pattern/pattern_element.h"

// Greedy iterations that are never given back.
class PossessiveRepeatElement : public PatternElement {
public:
    PossessiveRepeatElement(const PatternElement* element, int minimum, int extra);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;

private:
    const PatternElement* element_;
    int minimum_;
    int extra_;
};
