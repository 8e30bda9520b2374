#include "pattern/elements/greedy_repeat_element.h"

#include <algorithm>
#include <vector>

#include "pattern/elements/repeat_support.h"
#include "pattern/match_context.h"
#include "pattern/position_automaton.h"

// The record on the backtrack stack, top last: the offered end positions (sorted), their
// count, the capture-stack and backtrack-stack sizes where the added iterations began, the
// position where they began, and their number. For a one-byte element, whose iterations have
// no other ways and never consume nothing, the offered ends are never consulted and the record
// is only the start and the number.

namespace {

struct Record {
    std::vector<int> offered;
    int captures = 0;
    int stack = 0;
    int start = 0;
    int added = 0;
};

void push_record(MatchContext& context, const Record& record) {
    auto& stack = context.backtrack;
    context.charge(static_cast<long long>(record.offered.size()) / 16);
    for (int end : record.offered) {
        stack.push_back(end);
    }
    stack.push_back(static_cast<int>(record.offered.size()));
    stack.push_back(record.captures);
    stack.push_back(record.stack);
    stack.push_back(record.start);
    stack.push_back(record.added);
}

void pop_record(MatchContext& context, Record& record) {
    auto& stack = context.backtrack;
    record.added = stack.pop();
    record.start = stack.pop();
    record.stack = stack.pop();
    record.captures = stack.pop();
    int count = stack.pop();
    if (count < 0 || count > stack.size()) {
        count = 0;
    }
    context.charge(count / 16);
    const int base = stack.size() - count;
    record.offered.assign(stack.data() + base, stack.data() + base + count);
    stack.truncate(base);
}

// Adds end to the sorted set; false when it was offered before.
bool offer(std::vector<int>& offered, int end) {
    const auto at = std::lower_bound(offered.begin(), offered.end(), end);
    if (at != offered.end() && *at == end) {
        return false;
    }
    offered.insert(at, end);
    return true;
}

} // namespace

GreedyRepeatElement::GreedyRepeatElement(const PatternElement* element, int minimum, int extra)
    : element_(element), minimum_(minimum), extra_(extra) {
    min_length_ = times_length(element->min_length(), minimum);
    first_bytes_ = element->first_bytes();
    may_start_empty_ = minimum == 0 || element->may_start_empty();
}

void GreedyRepeatElement::add_with_fresh_record(MatchContext& context) const {
    const int start = context.position;
    if (element_->single_byte() != nullptr) {
        const int added = add_iterations(context, element_, 0, extra_);
        context.backtrack.push_back(start);
        context.backtrack.push_back(added);
        return;
    }
    Record record;
    record.captures = context.capture_count();
    record.stack = context.backtrack.size();
    record.start = start;
    record.added = add_iterations(context, element_, 0, extra_);
    record.offered.push_back(context.position);
    push_record(context, record);
}

int GreedyRepeatElement::match(MatchContext& context) const {
    context.step();
    CallDepthGuard guard(context);
    if (!match_iterations(context, element_, minimum_)) {
        return 0;
    }
    add_with_fresh_record(context);
    return 1;
}

int GreedyRepeatElement::match_next_bytes(MatchContext& context) const {
    const int added = context.backtrack.pop();
    const int start = context.backtrack.pop();
    if (added > 0) {
        // The last iteration has no other way: it is dropped.
        context.position = start;
        advance_position(context, element_->backwards(), added - 1);
        context.backtrack.push_back(start);
        context.backtrack.push_back(added - 1);
        return 1;
    }
    context.position = start;
    return match_iterations_next(context, element_, minimum_);
}

int GreedyRepeatElement::match_next(MatchContext& context) const {
    context.step();
    CallDepthGuard guard(context);
    if (element_->single_byte() != nullptr) {
        return match_next_bytes(context);
    }
    Record record;
    pop_record(context, record);
    if (record.added > 0) {
        if (!element_->match_next(context)) {
            // The last iteration is dropped; the position is where it began.
            --record.added;
            push_record(context, record);
            return 1;
        }
        if (context.position == record.start) {
            context.position = record.start;
            context.cut_captures(record.captures);
            context.backtrack.truncate(record.stack);
        } else {
            const int after_next = context.position;
            const int captures = context.capture_count();
            const int stack = context.backtrack.size();
            const int added = add_iterations(context, element_, record.added, extra_);
            if (offer(record.offered, context.position)) {
                record.added = added;
            } else {
                // That end was offered before: the new iterations are undone.
                context.position = after_next;
                context.cut_captures(captures);
                context.backtrack.truncate(stack);
            }
            push_record(context, record);
            return 1;
        }
    }
    // No added iterations left: backtrack into the minimum ones.
    if (!match_iterations_next(context, element_, minimum_)) {
        return 0;
    }
    add_with_fresh_record(context);
    return 1;
}

bool GreedyRepeatElement::add_to_automaton(AutomatonBuilder& builder,
                                           AutomatonFragment& out) const {
    return builder.repeat(element_, minimum_, extra_, AutomatonBuilder::Repeat::kGreedy, out);
}
