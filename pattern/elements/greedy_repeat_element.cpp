#include "pattern/elements/greedy_repeat_element.h"

#include <climits>

#include "pattern/elements/repeat_support.h"
#include "pattern/match_context.h"
#include "pattern/position_automaton.h"

// On the backtrack stack, top last: for each added iteration the element's state and the
// position where the iteration began, then the record's number and the number of added
// iterations. A one-byte element, whose iterations have no other ways and never consume
// nothing, keeps only the position after the minimum and the number.
//
// The added iterations are tried as a backtracking engine tries them: each iteration offers
// each of its ways that consumes something, every way leads on to further iterations, and
// once those are exhausted the repeat offers the end with one iteration fewer. A way that
// arrives where an earlier way of the same match call arrived with as many added iterations
// or fewer (any number, without an upper bound) can only lead to ends offered before, whose
// outcome is known; where the verdict rests on positions alone such a way is skipped, which
// keeps nested repeats and overlapping alternatives polynomial.

GreedyRepeatElement::GreedyRepeatElement(const PatternElement* element, int minimum, int extra)
    : element_(element),
      minimum_(minimum),
      extra_(extra),
      unbounded_(static_cast<long long>(minimum) + extra >= INT_MAX) {
    min_length_ = times_length(element->min_length(), minimum);
    first_bytes_ = element->first_bytes();
    may_start_empty_ = minimum == 0 || element->may_start_empty();
}

bool GreedyRepeatElement::fresh(MatchContext& context, int record, int count,
                                int began) const {
    if (context.position == began) {
        return false;  // an added iteration must consume something
    }
    return !context.prune_repeats ||
           context.arrivals.arrive(record, context.position, count, unbounded_);
}

int GreedyRepeatElement::other_way(MatchContext& context, int record, int count,
                                   int began) const {
    while (element_->match_next(context)) {
        if (fresh(context, record, count, began)) {
            return 1;
        }
    }
    context.position = began;
    return 0;
}

int GreedyRepeatElement::add_iterations(MatchContext& context, int record, int added) const {
    while (added < extra_) {
        const int began = context.position;
        if (!element_->match(context)) {
            context.position = began;
            break;
        }
        if (!fresh(context, record, added + 1, began) &&
            !other_way(context, record, added + 1, began)) {
            break;
        }
        context.backtrack.push_back(began);
        ++added;
    }
    return added;
}

int GreedyRepeatElement::start_record(MatchContext& context, int record) const {
    if (element_->single_byte() != nullptr) {
        const int start = context.position;
        const int added = ::add_iterations(context, element_, 0, extra_);
        context.backtrack.push_back(start);
        context.backtrack.push_back(added);
        return 1;
    }
    // A way of the minimum that ends where an earlier one ended leads to nothing new either.
    while (context.prune_repeats &&
           !context.arrivals.arrive(record, context.position, 0, unbounded_)) {
        if (!match_iterations_next(context, element_, minimum_)) {
            return 0;
        }
    }
    const int added = add_iterations(context, record, 0);
    context.backtrack.push_back(record);
    context.backtrack.push_back(added);
    return 1;
}

int GreedyRepeatElement::match(MatchContext& context) const {
    context.step();
    CallDepthGuard guard(context);
    if (!match_iterations(context, element_, minimum_)) {
        return 0;
    }
    // One number for every record of this call: all of them go on from the same state.
    const int record = context.prune_repeats ? context.greedy_records++ : -1;
    return start_record(context, record);
}

int GreedyRepeatElement::match_next_bytes(MatchContext& context) const {
    const int added = context.backtrack.pop();
    const int start = context.backtrack.pop();
    if (added > 0) {
        // The last iteration has no other way: it is dropped.
        context.position = start;
        advance_position(context, element_->backwards(), added - 1);
        context.backtrack.push_back(start);
        context.backtrack.push_back(added - 1);
        return 1;
    }
    context.position = start;
    return match_iterations_next(context, element_, minimum_);
}

int GreedyRepeatElement::match_next(MatchContext& context) const {
    context.step();
    CallDepthGuard guard(context);
    if (element_->single_byte() != nullptr) {
        return match_next_bytes(context);
    }
    int added = context.backtrack.pop();
    const int record = context.backtrack.pop();
    if (added > 0) {
        const int began = context.backtrack.pop();
        if (other_way(context, record, added, began)) {
            // The last iteration ends elsewhere: further iterations from there.
            context.backtrack.push_back(began);
            added = add_iterations(context, record, added);
        } else {
            // Its ways are exhausted: the end one iteration earlier (the position where it
            // began).
            --added;
        }
        context.backtrack.push_back(record);
        context.backtrack.push_back(added);
        return 1;
    }
    // No added iterations left: backtrack into the minimum ones.
    if (!match_iterations_next(context, element_, minimum_)) {
        return 0;
    }
    return start_record(context, record);
}

bool GreedyRepeatElement::add_to_automaton(AutomatonBuilder& builder,
                                           AutomatonFragment& out) const {
    return builder.repeat(element_, minimum_, extra_, AutomatonBuilder::Repeat::kGreedy, out);
}
