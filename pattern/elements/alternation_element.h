#pragma once

#include "pattern/buffer.h"
#include "pattern/pattern_element.h"

// Its alternatives in order; the first that matches wins, the later ones are the next ways.
class AlternationElement : public PatternElement {
public:
    explicit AlternationElement(ElementSpan alternatives);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;
    bool add_to_automaton(AutomatonBuilder& builder, AutomatonFragment& out) const override;

    const ElementSpan& alternatives() const { return alternatives_; }

private:
    int try_from(MatchContext& context, int first) const;

    ElementSpan alternatives_;
};
