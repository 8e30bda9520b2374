/*
 * Tries alternatives from left to right and remembers on the backtrack stack which one matched. A
 * retry first asks that alternative for another way and only then moves on to those after it. The
 * constructor merges the alternatives' lengths and first bytes, and the same list can be turned
 * into a piece of the automaton.
 */
#include "pattern/elements/alternation_element.h"

#include "pattern/match_context.h"
#include "pattern/position_automaton.h"

AlternationElement::AlternationElement(ElementSpan alternatives) : alternatives_(alternatives) {
    for (int i = 0; i < alternatives_.size(); ++i) {
        const int length = alternatives_[i]->min_length();
        min_length_ = i == 0 ? length : least_length(min_length_, length);
        first_bytes_.add_all(alternatives_[i]->first_bytes());
    }
    // With no alternatives the element matches empty text, so it may start empty; otherwise one
    // such alternative is enough.
    may_start_empty_ = alternatives_.empty();
    for (int i = 0; i < alternatives_.size(); ++i) {
        may_start_empty_ = may_start_empty_ || alternatives_[i]->may_start_empty();
    }
}

int AlternationElement::try_from(MatchContext& context, int first) const {
    for (int i = first; i < alternatives_.size(); ++i) {
        if (alternatives_[i]->match(context)) {
            // The index goes on top of whatever the alternative pushed, so match_next can pop it
            // first and leave that alternative's own entries uppermost.
            context.backtrack.push_back(i);
            return 1;
        }
    }
    return 0;
}

int AlternationElement::match(MatchContext& context) const {
    context.step();
    if (alternatives_.empty()) {
        return 1;  // pushes nothing, so match_next has nothing to pop
    }
    CallDepthGuard guard(context);
    return try_from(context, 0);
}

int AlternationElement::match_next(MatchContext& context) const {
    context.step();
    if (alternatives_.empty()) {
        return 0;
    }
    CallDepthGuard guard(context);
    const int i = context.backtrack.pop();
    if (i < 0 || i >= alternatives_.size()) {
        return 0;
    }
    if (alternatives_[i]->match_next(context)) {
        context.backtrack.push_back(i);
        return 1;
    }
    // With three alternatives and a popped index of 1, an exhausted alternative 1 leaves only
    // alternative 2 to try.
    return try_from(context, i + 1);
}

bool AlternationElement::add_to_automaton(AutomatonBuilder& builder,
                                          AutomatonFragment& out) const {
    if (alternatives_.empty()) {
        out = builder.nothing();
        return true;
    }
    out = builder.alternation_start();
    for (int i = 0; i < alternatives_.size(); ++i) {
        AutomatonFragment part;
        if (!alternatives_[i]->add_to_automaton(builder, part)) {
            return false;
        }
        out = builder.either(out, part);
    }
    AutomatonBuilder::own_calls(out);
    return true;
}
