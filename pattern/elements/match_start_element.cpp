/*
 * Succeeds only where the position equals the context's start; with nothing changed, match_next
 * has nothing to undo.
 */
#include "pattern/elements/match_start_element.h"

#include "pattern/match_context.h"

int MatchStartElement::match(MatchContext& context) const {
    context.step();
    return context.position == context.start ? 1 : 0;
}

int MatchStartElement::match_next(MatchContext& context) const {
    context.step();
    return 0;
}
