/*
 * Runs an element repeatedly for the repeat classes, either a fixed number of times or as often as
 * it fits. Elements with a one-byte class take a short path that counts bytes and moves the
 * position once, leaving nothing on the backtrack stack. Other elements leave their state there
 * for each iteration, so a later failure can walk back through match_next in reverse order.
 */
#include "pattern/elements/repeat_support.h"

#include "pattern/match_context.h"
#include "pattern/pattern_element.h"

namespace {

// Walks back from iteration k - 1 until one finds its next way; the iteration after it, or -1.
int back_iterations(MatchContext& context, const PatternElement* element, int k) {
    while (k > 0) {
        --k;
        if (element->match_next(context)) {
            return k + 1;
        }
    }
    return -1;
}

int run_iterations(MatchContext& context, const PatternElement* element, int k, int count) {
    while (k < count) {
        if (element->match(context)) {
            ++k;
            continue;
        }
        // The failed iteration left nothing to undo, so the walk starts one before it. If
        // iteration 2 fails and iteration 1 finds another way, k becomes 2 and iteration 2 is
        // tried afresh.
        k = back_iterations(context, element, k);
        if (k < 0) {
            return 0;
        }
    }
    return 1;
}

} // namespace

int byte_run(MatchContext& context, const ByteClass& bytes, bool backwards, int limit) {
    if (limit <= 0) {
        return 0;
    }
    const unsigned char* const text = context.text;
    int n;
    if (backwards) {
        const int from = context.position - 1;
        if (from >= context.length || from < 0) {
            return 0;
        }
        // One bound: the start of the text or the limit, whichever comes first.
        const int stop = from - limit < -1 ? -1 : from - limit;
        // At position 5 with limit 3, from is 4 and stop is 1, so at most bytes 4, 3 and 2 are
        // tested.
        int at = from;
        while (at > stop && bytes.has(text[at])) {
            --at;
        }
        n = from - at;
    } else {
        const int from = context.position;
        if (from < 0 || from >= context.length) {
            return 0;
        }
        // Comparing the remaining length first means from + limit is computed only when it lies
        // within the text, so a huge limit cannot overflow.
        const int stop = context.length - from < limit ? context.length : from + limit;
        int at = from;
        // Four bytes a turn while they last: code rules run classes over long digit runs.
        while (stop - at >= 4 && bytes.has(text[at]) && bytes.has(text[at + 1]) &&
               bytes.has(text[at + 2]) && bytes.has(text[at + 3])) {
            at += 4;
        }
        // Finishes the last turn: up to three bytes before stop, or the accepted bytes ahead of
        // the first rejected one.
        while (at < stop && bytes.has(text[at])) {
            ++at;
        }
        n = at - from;
    }
    context.charge(n);
    return n;
}

int match_iterations(MatchContext& context, const PatternElement* element, int count) {
    if (const ByteClass* bytes = element->single_byte()) {
        // byte_run only counts, so a run that is too short fails with the position unmoved.
        if (byte_run(context, *bytes, element->backwards(), count) < count) {
            return 0;
        }
        advance_position(context, element->backwards(), count);
        return 1;
    }
    return run_iterations(context, element, 0, count);
}

int match_iterations_next(MatchContext& context, const PatternElement* element, int count) {
    // The position has to be at the end of the run, because the start is found by subtracting
    // count.
    if (element->single_byte() != nullptr) {
        // One-byte tests have no other way: the whole run is undone.
        advance_position(context, element->backwards(), -count);
        return 0;
    }
    const int k = back_iterations(context, element, count);
    if (k < 0) {
        return 0;
    }
    return run_iterations(context, element, k, count);
}

int add_iterations(MatchContext& context, const PatternElement* element, int added, int extra) {
    if (const ByteClass* bytes = element->single_byte()) {
        // The limit is what is still allowed: with 2 added and an extra of 5, at most 3 more bytes
        // are taken.
        const int n = byte_run(context, *bytes, element->backwards(), extra - added);
        advance_position(context, element->backwards(), n);
        return added + n;
    }
    while (added < extra) {
        const int before = context.position;
        const int captures = context.capture_count();
        const int stack = context.backtrack.size();
        if (!element->match(context)) {
            break;
        }
        if (context.position == before) {
            // A failing match_next has already undone the iteration, so only the case below needs
            // the saved sizes.
            if (!element->match_next(context)) {
                break;
            }
            if (context.position == before) {
                context.position = before;
                context.cut_captures(captures);
                context.backtrack.truncate(stack);
                break;
            }
        }
        ++added;
    }
    return added;
}
