/*
 * Runs its elements in reading order and, when one fails, returns to the nearest earlier one that
 * has another way. match starts at step 0, while match_next first walks back from the end, since
 * after a success every step may hold state. Both continue through run_from, so the later steps
 * are matched again from the new position.
 */
#include "pattern/elements/sequence_element.h"

#include "pattern/match_context.h"
#include "pattern/position_automaton.h"

SequenceElement::SequenceElement(ElementSpan elements, bool backwards) : elements_(elements) {
    backwards_ = backwards;
    for (int i = 0; i < elements_.size(); ++i) {
        min_length_ = sum_of_lengths(min_length_, elements_[i]->min_length());
    }
    // An element that may match nothing lets the next one supply the first byte: an optional a
    // followed by b gives both a and b, and the loop stops after b.
    for (int i = 0; i < elements_.size() && may_start_empty_; ++i) {
        first_bytes_.add_all(elements_[i]->first_bytes());
        may_start_empty_ = elements_[i]->may_start_empty();
    }
}

int SequenceElement::back_from(MatchContext& context, int k) const {
    while (k > 0) {
        --k;
        if (at_step(k)->match_next(context)) {
            return k + 1;
        }
    }
    return -1;
}

int SequenceElement::run_from(MatchContext& context, int k) const {
    const int n = elements_.size();
    while (k < n) {
        if (at_step(k)->match(context)) {
            ++k;
            continue;
        }
        // If step 2 fails and step 1 finds another way, k becomes 2 again; -1 means every earlier
        // step has been undone.
        k = back_from(context, k);
        if (k < 0) {
            return 0;
        }
    }
    return 1;
}

int SequenceElement::match(MatchContext& context) const {
    context.step();
    CallDepthGuard guard(context);
    return run_from(context, 0);
}

int SequenceElement::match_next(MatchContext& context) const {
    context.step();
    CallDepthGuard guard(context);
    const int k = back_from(context, elements_.size());
    if (k < 0) {
        return 0;
    }
    return run_from(context, k);
}

bool SequenceElement::add_to_automaton(AutomatonBuilder& builder, AutomatonFragment& out) const {
    if (backwards_) {
        return false;
    }
    out = builder.sequence_start();
    for (int i = 0; i < elements_.size(); ++i) {
        AutomatonFragment part;
        // One element that cannot be added makes the whole sequence decline.
        if (!elements_[i]->add_to_automaton(builder, part)) {
            return false;
        }
        out = builder.then(out, part);
    }
    AutomatonBuilder::own_calls(out);
    return true;
}
