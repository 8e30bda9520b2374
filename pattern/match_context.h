#pragma once
// The state of one match call: stacks, positions, counters and the caps that stop it.

#include <vector>

#include "pattern/buffer.h"
#include "pattern/pattern.h"

// Thrown inside the engine when a cap stops the match; caught by the match driver.
struct MatchAbort {
    int status;
};

// Fields of one capture record on the capture stack.
enum : int {
    kCaptureGroup = 0,
    kCaptureStart = 1,
    kCaptureEnd = 2,     // -1 while the group is open
    kCaptureCounter = 3, // close stamp once closed; below 0: pending recursive re-entries
    kCaptureFields = 4,
};

// Room inside the context for the stacks of a typical code rule.
constexpr int kContextInline = 64;

// Where the greedy repeats have been: for each match call of a repeat (its records share a
// number), the positions its added iterations reached and the fewest iterations that reached
// each. Arriving again at a position
// with at least as many iterations can lead to no end that was not offered already, so the
// repeat skips that way (only for rules whose verdict rests on positions alone). Entries are
// kept for the whole match call: each arrival cost element calls, so the step budget bounds
// them.
class RepeatArrivals {
public:
    // True when this is the repeat call's first arrival at position with count iterations or
    // fewer, which it then notes; any_count: the count does not matter (no upper bound).
    bool arrive(int record, int position, int count, bool any_count);

private:
    struct Slot {
        int record;  // -1: empty
        int position;
        int count;
    };
    void grow();

    std::vector<Slot> slots_;
    int used_ = 0;
};

struct MatchContext {
    Buffer<int, kContextInline> backtrack;
    Buffer<int, kContextInline> captures;
    Buffer<int, kContextInline> capture_index;
    int position = 0;
    int start = 0;
    int close_counter = 0;
    int recursion_budget = 100;
    const unsigned char* text = nullptr;
    int length = 0;

    long long steps_left = kPatternStepBudget;
    int call_depth = 0;

    // Whether greedy repeats may skip ways by their arrivals: not when back-references,
    // conditions or recursions make a match depend on the captures as well.
    bool prune_repeats = false;
    int greedy_records = 0;  // greedy repeat calls numbered so far
    RepeatArrivals arrivals;

    // One element call; past the budget the whole match stops.
    void step() {
        if (--steps_left < 0) {
            throw MatchAbort{kPatternStepBudgetSpent};
        }
    }
    // Work that grows with a length (byte loops, compares, copies) counts as well.
    void charge(long long units) {
        steps_left -= units;
        if (steps_left < 0) {
            throw MatchAbort{kPatternStepBudgetSpent};
        }
    }

    int capture_count() const { return captures.size() / kCaptureFields; }
    int* capture(int record) { return captures.data() + record * kCaptureFields; }
    void push_capture(int group, int begin, int end, int counter) {
        const int at = captures.size();
        captures.grow_unset(at + kCaptureFields);
        int* record = captures.data() + at;
        record[kCaptureGroup] = group;
        record[kCaptureStart] = begin;
        record[kCaptureEnd] = end;
        record[kCaptureCounter] = counter;
    }
    void cut_captures(int records) { captures.truncate(records * kCaptureFields); }
    // The group's latest record: from the record its index names (the last one when the index
    // lies beyond the stack, which cuts leave behind) downward to the nearest record of the
    // group; -1 when there is none.
    int latest_capture(int group) {
        if (group < 0 || group >= capture_index.size()) {
            return -1;
        }
        const int index = capture_index[group];
        if (index < 0) {
            return -1;
        }
        if (index < capture_count() && capture(index)[kCaptureGroup] == group) {
            return index;  // the usual case: the index names the record itself
        }
        return capture_at_or_below(group, index);
    }
    // Nearest record of the group at or below record, -1 when none.
    int capture_at_or_below(int group, int record);
};

// Counts the nesting of element calls for one composite element's match or match_next.
class CallDepthGuard {
public:
    explicit CallDepthGuard(MatchContext& context) : context_(context) {
        if (++context_.call_depth > kPatternMaxCallDepth) {
            throw MatchAbort{kPatternCallsTooDeep};
        }
    }
    ~CallDepthGuard() { --context_.call_depth; }
    CallDepthGuard(const CallDepthGuard&) = delete;
    CallDepthGuard& operator=(const CallDepthGuard&) = delete;

private:
    MatchContext& context_;
};

// The byte at the position, the one before it when reading backwards; -1 when it is missing.
inline int byte_at(const MatchContext& context, bool backwards) {
    const int at = backwards ? context.position - 1 : context.position;
    return at >= 0 && at < context.length ? context.text[at] : -1;
}

// Moves the position n bytes in the reading direction.
inline void advance_position(MatchContext& context, bool backwards, int n) {
    context.position += backwards ? -n : n;
}
