#pragma once

#include "pattern/buffer.h"
#include "pattern/pattern_element.h"

// Its elements one after the other (last to first when right to left), backtracking into the
// earlier ones when a later one fails.
class SequenceElement : public PatternElement {
public:
    SequenceElement(ElementSpan elements, bool backwards);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;
    bool add_to_automaton(AutomatonBuilder& builder, AutomatonFragment& out) const override;

    const ElementSpan& elements() const { return elements_; }

private:
    // Runs forward from running step k (0 is the first element in running order); on a
    // failure walks back through match_next. 1 when all ran.
    int run_from(MatchContext& context, int k) const;
    // Walks back from running step k - 1 until an element finds its next way; the step after
    // it, or -1 when none does.
    int back_from(MatchContext& context, int k) const;
    const PatternElement* at_step(int k) const {
        return elements_[backwards_ ? elements_.size() - 1 - k : k];
    }

    ElementSpan elements_;
};
