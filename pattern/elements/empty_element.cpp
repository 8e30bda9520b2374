/*
 * Succeeds once without moving the position or pushing an entry, so a retry has nothing to undo
 * and simply fails.
 */
#include "pattern/elements/empty_element.h"

#include "pattern/match_context.h"
#include "pattern/position_automaton.h"

int EmptyElement::match(MatchContext& context) const {
    context.step();
    return 1;
}

int EmptyElement::match_next(MatchContext& context) const {
    context.step();
    return 0;
}

bool EmptyElement::add_to_automaton(AutomatonBuilder& builder, AutomatonFragment& out) const {
    out = builder.nothing();
    return true;
}
