/*
 * Decides a condition once, then matches the chosen branch and records the choice on the backtrack
 * stack. A retry goes back into that same branch and never switches to the other one. When the
 * branch is exhausted, captures are cut back to their count from before the condition ran.
 */
#include "pattern/elements/conditional_element.h"

#include <utility>

#include "pattern/match_context.h"

ConditionalElement::ConditionalElement(int number, const PatternElement* condition,
                                       const PatternElement* yes, const PatternElement* no,
                                       std::string name)
    : number_(number), condition_(condition), yes_(yes), no_(no), name_(std::move(name)) {
    // An absent branch counts as length 0: a yes branch of at least 3 bytes without a no branch
    // gives a minimum of 0.
    min_length_ = least_length(yes != nullptr ? yes->min_length() : 0,
                               no != nullptr ? no->min_length() : 0);
    may_start_empty_ = yes == nullptr || no == nullptr || yes->may_start_empty() ||
                       no->may_start_empty();
    if (yes != nullptr) {
        first_bytes_.add_all(yes->first_bytes());
    }
    if (no != nullptr) {
        first_bytes_.add_all(no->first_bytes());
    }
}

bool ConditionalElement::decide(MatchContext& context) const {
    // A group number takes precedence over an element; with neither, the yes branch is chosen.
    if (number_ >= 0) {
        return context.latest_capture(number_) >= 0;
    }
    if (condition_ == nullptr) {
        return true;
    }
    const int stack = context.backtrack.size();
    const int position = context.position;
    const bool holds = condition_->match(context) != 0;
    // The condition only looks: its retry entries and its movement are dropped, but its captures
    // stay visible to the branch.
    context.backtrack.truncate(stack);
    context.position = position;
    return holds;
}

int ConditionalElement::match(MatchContext& context) const {
    context.step();
    CallDepthGuard guard(context);
    // Counted before decide, so that a failure also removes captures made by the condition.
    const int captures = context.capture_count();
    const bool holds = decide(context);
    const PatternElement* branch = holds ? yes_ : no_;
    if (branch == nullptr || branch->match(context)) {
        // These two lie above the branch's own entries and must be popped, in reverse order,
        // before the branch is retried.
        context.backtrack.push_back(captures);
        context.backtrack.push_back(holds ? 1 : 0);
        return 1;
    }
    context.cut_captures(captures);
    return 0;
}

int ConditionalElement::match_next(MatchContext& context) const {
    context.step();
    CallDepthGuard guard(context);
    const bool holds = context.backtrack.pop() != 0;
    const int captures = context.backtrack.pop();
    const PatternElement* branch = holds ? yes_ : no_;
    if (branch != nullptr && branch->match_next(context)) {
        context.backtrack.push_back(captures);
        context.backtrack.push_back(holds ? 1 : 0);
        return 1;
    }
    context.cut_captures(captures);
    return 0;
}
