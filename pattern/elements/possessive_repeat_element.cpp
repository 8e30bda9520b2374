/*
 * Takes the minimum iterations and as many extra ones as fit, then discards their backtrack
 * entries. What remains is the position and capture count from before the run, which match_next
 * uses to undo everything at once before it fails.
 */
#include "pattern/elements/possessive_repeat_element.h"

#include "pattern/elements/repeat_support.h"
#include "pattern/match_context.h"

PossessiveRepeatElement::PossessiveRepeatElement(const PatternElement* element, int minimum,
                                                 int extra)
    : element_(element), minimum_(minimum), extra_(extra) {
    min_length_ = times_length(element->min_length(), minimum);
    first_bytes_ = element->first_bytes();
    may_start_empty_ = minimum == 0 || element->may_start_empty();
}

int PossessiveRepeatElement::match(MatchContext& context) const {
    context.step();
    CallDepthGuard guard(context);
    const int stack = context.backtrack.size();
    const int position = context.position;
    const int captures = context.capture_count();
    // The minimum iterations may still backtrack among themselves here; the cut comes only after
    // the run is complete.
    if (!match_iterations(context, element_, minimum_)) {
        context.backtrack.truncate(stack);
        return 0;
    }
    // The number added is not needed, since undoing goes by the saved position.
    add_iterations(context, element_, 0, extra_);
    // Nothing inside can be retried.
    context.backtrack.truncate(stack);
    context.backtrack.push_back(position);
    context.backtrack.push_back(captures);
    return 1;
}

int PossessiveRepeatElement::match_next(MatchContext& context) const {
    context.step();
    const int captures = context.backtrack.pop();
    const int position = context.backtrack.pop();
    context.cut_captures(captures);
    context.position = position;
    return 0;
}
