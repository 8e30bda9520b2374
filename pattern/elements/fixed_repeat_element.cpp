/*
 * Matches an element a fixed number of times by handing it and the count to the shared iteration
 * helpers, one for the first way and one for the next. The automaton gets the same repeat.
 */
#include "pattern/elements/fixed_repeat_element.h"

#include "pattern/elements/repeat_support.h"
#include "pattern/match_context.h"
#include "pattern/position_automaton.h"

FixedRepeatElement::FixedRepeatElement(const PatternElement* element, int count)
    : element_(element), count_(count) {
    // An element of at least 2 bytes repeated 3 times needs at least 6.
    min_length_ = times_length(element->min_length(), count);
    // With count 0 the element never runs, so its first bytes must not be taken over.
    if (count > 0) {
        first_bytes_ = element->first_bytes();
        may_start_empty_ = element->may_start_empty();
    }
}

int FixedRepeatElement::match(MatchContext& context) const {
    context.step();
    CallDepthGuard guard(context);
    return match_iterations(context, element_, count_);
}

int FixedRepeatElement::match_next(MatchContext& context) const {
    context.step();
    CallDepthGuard guard(context);
    return match_iterations_next(context, element_, count_);
}

bool FixedRepeatElement::add_to_automaton(AutomatonBuilder& builder,
                                          AutomatonFragment& out) const {
    return builder.repeat(element_, count_, 0, AutomatonBuilder::Repeat::kFixed, out);
}
