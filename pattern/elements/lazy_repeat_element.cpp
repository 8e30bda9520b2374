/*
 * Matches the required iterations first and adds one more each time the match is resumed. match
 * leaves a count of 0 on the backtrack stack; match_next pops the count and tries one extra
 * iteration. When none fits, it looks for other ways of the added iterations, last to first, and
 * then of the minimum ones. Pushes and pops have to mirror each other, because the elements keep
 * their own state on the same stack.
 */
#include "pattern/elements/lazy_repeat_element.h"

#include "pattern/elements/repeat_support.h"
#include "pattern/match_context.h"
#include "pattern/position_automaton.h"

// On the backtrack stack, top last: for each added iteration the element's state and the
// position where the iteration began, then their number. A one-byte element keeps only the
// position after the minimum and the number: its iterations have no other ways.

LazyRepeatElement::LazyRepeatElement(const PatternElement* element, int minimum, int extra)
    : element_(element), minimum_(minimum), extra_(extra) {
    min_length_ = times_length(element->min_length(), minimum);
    first_bytes_ = element->first_bytes();
    may_start_empty_ = minimum == 0 || element->may_start_empty();
}

int LazyRepeatElement::match(MatchContext& context) const {
    context.step();
    CallDepthGuard guard(context);
    if (!match_iterations(context, element_, minimum_)) {
        return 0;
    }
    if (element_->single_byte() != nullptr) {
        context.backtrack.push_back(context.position);
    }
    context.backtrack.push_back(0);
    return 1;
}

int LazyRepeatElement::match_next_bytes(MatchContext& context) const {
    const int added = context.backtrack.pop();
    const int base = context.backtrack.pop();
    if (added < extra_ &&
        byte_run(context, *element_->single_byte(), element_->backwards(), 1) == 1) {
        advance_position(context, element_->backwards(), 1);
        context.backtrack.push_back(base);
        context.backtrack.push_back(added + 1);
        return 1;
    }
    // match_iterations_next subtracts the minimum from the position, so it needs the end of the
    // minimum run: reading forward with minimum 2 and base 7, it ends at 5.
    context.position = base;
    return match_iterations_next(context, element_, minimum_);
}

int LazyRepeatElement::match_next(MatchContext& context) const {
    context.step();
    CallDepthGuard guard(context);
    if (element_->single_byte() != nullptr) {
        return match_next_bytes(context);
    }
    int added = context.backtrack.pop();
    if (added < extra_) {
        const int before = context.position;
        if (element_->match(context)) {
            bool consumed = true;
            // An iteration that consumes nothing would add to the count without progress, so the
            // element is asked for other ways until one moves the position.
            while (context.position == before) {
                if (!element_->match_next(context)) {
                    consumed = false;
                    break;
                }
            }
            if (consumed) {
                context.backtrack.push_back(before);
                context.backtrack.push_back(added + 1);
                return 1;
            }
        }
    }
    // Give back added iterations from the last.
    while (added > 0) {
        const int began = context.backtrack.pop();
        // Popping began has uncovered the state that this element call left on the stack.
        while (element_->match_next(context)) {
            if (context.position != began) {
                context.backtrack.push_back(began);
                context.backtrack.push_back(added);
                return 1;
            }
        }
        // The match with one iteration fewer was offered before this one was added, so the loop
        // goes straight on to other ways of the previous iteration.
        --added;
    }
    if (match_iterations_next(context, element_, minimum_)) {
        // A new way through the minimum starts again without added iterations.
        context.backtrack.push_back(0);
        return 1;
    }
    return 0;
}

bool LazyRepeatElement::add_to_automaton(AutomatonBuilder& builder,
                                         AutomatonFragment& out) const {
    return builder.repeat(element_, minimum_, extra_, AutomatonBuilder::Repeat::kLazy, out);
}
