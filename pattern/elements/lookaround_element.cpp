/*
 * Runs its element as a yes-or-no test, then restores the position and drops the element's
 * backtrack entries, so match_next can only undo captures and fail.
 */
#include "pattern/elements/lookaround_element.h"

#include "pattern/match_context.h"

LookaroundElement::LookaroundElement(const PatternElement* element, bool positive)
    : element_(element), positive_(positive) {}

int LookaroundElement::match(MatchContext& context) const {
    context.step();
    CallDepthGuard guard(context);
    const int stack = context.backtrack.size();
    const int position = context.position;
    const int captures = context.capture_count();
    const int found = element_->match(context);
    const int holds = positive_ ? found : !found;
    context.backtrack.truncate(stack);
    context.position = position;
    if (holds) {
        // Captures made inside a successful positive lookaround stay visible.
        context.backtrack.push_back(captures);
        return 1;
    }
    // Reached with captures to drop when a negative test found its element. The capture index may
    // now name a removed record, which latest_capture allows for.
    context.cut_captures(captures);
    return 0;
}

int LookaroundElement::match_next(MatchContext& context) const {
    context.step();
    context.cut_captures(context.backtrack.pop());
    return 0;
}
