/*
 * Declares the element that stands for empty text, usable by the engine and by the automaton
 * alike.
 */
#pragma once

#include "pattern/pattern_element.h"

// Matches once, consuming nothing.
class EmptyElement : public PatternElement {
public:
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;
    bool add_to_automaton(AutomatonBuilder& builder, AutomatonFragment& out) const override;
};
