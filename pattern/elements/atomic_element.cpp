/*
 * Runs the inner element once and then discards its backtrack entries, so the match stands or
 * falls as a whole. Two entries replace them, the position and the capture count from before,
 * because the inner element can no longer undo its own work.
 */
#include "pattern/elements/atomic_element.h"

#include "pattern/match_context.h"

AtomicElement::AtomicElement(const PatternElement* element) : element_(element) {
    min_length_ = element->min_length();
    first_bytes_ = element->first_bytes();
    may_start_empty_ = element->may_start_empty();
}

int AtomicElement::match(MatchContext& context) const {
    context.step();
    CallDepthGuard guard(context);
    const int stack = context.backtrack.size();
    const int position = context.position;
    const int captures = context.capture_count();
    const int matched = element_->match(context);
    context.backtrack.truncate(stack);
    if (matched) {
        context.backtrack.push_back(position);
        context.backtrack.push_back(captures);
    }
    return matched;
}

int AtomicElement::match_next(MatchContext& context) const {
    context.step();
    // Popped in the reverse of the order in which match pushed them.
    const int captures = context.backtrack.pop();
    const int position = context.backtrack.pop();
    context.cut_captures(captures);
    context.position = position;
    return 0;
}
