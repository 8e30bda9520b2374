#include "pattern/elements/empty_element.h"

#include "pattern/match_context.h"

int EmptyElement::match(MatchContext& context) const {
    context.step();
    return 1;
}

int EmptyElement::match_next(MatchContext& context) const {
    context.step();
    return 0;
}
