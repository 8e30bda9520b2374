/*
 * Matches a compiled pattern against a whole text and reports the group offsets. Checks of status,
 * top element, length and first byte come first; only then is a context set up and the element
 * tree run. The top element is asked for further ways until one ends at the far edge of the text.
 * A spent cap or failed allocation arrives as an exception and leaves as a status with an empty
 * result.
 */
#include "pattern/match_driver.h"

#include <cstring>
#include <new>

#include "pattern/match_context.h"
#include "pattern/pattern_element.h"

namespace {

// Positions are ints; texts near that size cannot be matched.
constexpr size_t kMaxTextLength = 1u << 30;

void build_result(MatchContext& context, int highest, MatchResult& result) {
    // Group 0 was pushed with end -1; it is closed here, before the loop reads it.
    context.capture(0)[kCaptureEnd] = context.position;
    result.reserve(2 * highest + 4);
    result.push_back(1);
    result.push_back(highest);
    for (int group = 0; group <= highest; ++group) {
        const int record = context.latest_capture(group);
        if (record < 0) {
            result.push_back(-1);
            result.push_back(-1);
            continue;
        }
        const int begin = context.capture(record)[kCaptureStart];
        const int end = context.capture(record)[kCaptureEnd];
        // Reading right to left, a group starts at its higher offset: 5 to 0 is reported as 0, 5.
        result.push_back(begin < end ? begin : end);
        result.push_back(begin < end ? end : begin);
    }
}

void run_match(const PatternElement* top, int flags, int highest, MatchContext& context,
               MatchResult& result) {
    const bool backwards = (flags & kRegexRightToLeft) != 0;
    const int end = backwards ? 0 : context.length;
    context.position = backwards ? context.length : 0;
    context.start = context.position;
    context.capture_index.grow_filled(highest + 1, -1);
    // Group 0 must be the first push on the empty stack, since this index and build_result both
    // name record 0.
    context.capture_index[0] = 0;
    context.push_capture(0, context.position, -1, -1);

    if (!top->match(context)) {
        return;
    }
    // Only a way that ends at the end of the text counts: ask for the next ways until one does
    // or none is left (every element's ways run out; the step budget stops the rules whose
    // ways are too many to try).
    while (context.position != end) {
        if (!top->match_next(context)) {
            return;
        }
    }
    build_result(context, highest, result);
}

} // namespace

bool fails_at_once(const CompiledPattern& pattern, const char* text, size_t length) {
    const PatternElement* top = pattern.top();
    const int least = top->min_length();
    // An unknown length is -1 and must not reach the cast, where it would turn huge and reject
    // every text.
    if (least > 0 && length < static_cast<size_t>(least)) {
        return true;
    }
    return (pattern.flags() & kRegexRightToLeft) == 0 && !top->may_start_empty() &&
           (length == 0 || !top->first_bytes().has(static_cast<unsigned char>(text[0])));
}

MatchResult match_whole_text(const CompiledPattern& pattern, const char* text,
                             long long step_budget, MatchRun* run) {
    MatchRun local;
    MatchRun& out = run != nullptr ? *run : local;
    // Reset before the first return, so that an early exit reports zero steps.
    out = MatchRun();
    MatchResult result;
    if (pattern.compile_status() != kPatternOk) {
        out.status = pattern.compile_status();
        return result;
    }
    if (pattern.top() == nullptr) {
        return result;
    }
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > kMaxTextLength) {
        out.status = kPatternTextTooLong;
        return result;
    }
    if (fails_at_once(pattern, text, length)) {
        return result;
    }
    MatchContext context;
    context.text = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
    context.length = static_cast<int>(length);
    context.steps_left = step_budget;
    context.prune_repeats = !pattern.captures_steer();
    try {
        run_match(pattern.top(), pattern.flags(), pattern.highest_group(), context, result);
    } catch (const MatchAbort& abort) {
        out.status = abort.status;
        // build_result can charge steps after it has begun filling the result, so a partial one is
        // dropped.
        result.clear();
    } catch (const std::bad_alloc&) {
        out.status = kPatternOutOfMemory;
        result.clear();
    }
    // An overspent budget shows as more than the budget: with 10, the eleventh step throws at -1
    // and 11 is reported.
    out.steps = step_budget - context.steps_left;
    return result;
}
