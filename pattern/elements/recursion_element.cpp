/*
 * Forwards match and match_next to a target element set later, adding no backtrack entry of its
 * own.
 */
#include "pattern/elements/recursion_element.h"

#include <utility>

#include "pattern/match_context.h"

RecursionElement::RecursionElement(int number, std::string name)
    : number_(number), name_(std::move(name)) {
    min_length_ = kUnknownLength;
    first_bytes_ = ByteClass::every_byte();  // it may even read backwards
}

int RecursionElement::match(MatchContext& context) const {
    context.step();
    if (target_ == nullptr) {
        return 1;
    }
    if (context.recursion_budget < 1) {
        return 0;
    }
    CallDepthGuard guard(context);
    // Given back after the call, so the budget limits how deeply recursions nest inside match, not
    // how many run in total.
    --context.recursion_budget;
    const int matched = target_->match(context);
    ++context.recursion_budget;
    return matched;
}

int RecursionElement::match_next(MatchContext& context) const {
    context.step();
    if (target_ == nullptr) {
        return 0;
    }
    CallDepthGuard guard(context);
    return target_->match_next(context);
}
