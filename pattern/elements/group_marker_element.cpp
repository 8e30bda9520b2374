/*
 * Starts and ends capture records on the context's capture stack, one marker opening a group and
 * another closing it. A numbered marker goes through open or close in match, and both succeed
 * without moving the position. match_next reverses that one change and reports failure, since a
 * marker has no second way. The capture index and the record's counter are shared state, so the
 * undo calls have to come in the reverse order of the matches.
 */
#include "pattern/elements/group_marker_element.h"

#include "pattern/match_context.h"
#include "pattern/position_automaton.h"

GroupMarkerElement::GroupMarkerElement(int number, bool closes)
    : number_(number), closes_(closes) {}

int GroupMarkerElement::match(MatchContext& context) const {
    context.step();
    if (number_ < 0) {
        return 0;
    }
    return closes_ ? close(context) : open(context);
}

int GroupMarkerElement::match_next(MatchContext& context) const {
    context.step();
    if (number_ < 0) {
        return 0;
    }
    if (closes_) {
        undo_close(context);
    } else {
        undo_open(context);
    }
    return 0;
}

int GroupMarkerElement::open(MatchContext& context) const {
    context.capture_index.grow_filled(number_ + 1, -1);
    const int latest = context.latest_capture(number_);
    if (latest >= 0 && context.capture(latest)[kCaptureEnd] == -1) {
        // Still open: a recursion re-enters the group.
        context.capture(latest)[kCaptureCounter] -= 1;
        return 1;
    }
    // Set before the push, so the count is the number the new record will get.
    context.capture_index[number_] = context.capture_count();
    context.push_capture(number_, context.position, -1, 0);
    return 1;
}

int GroupMarkerElement::close(MatchContext& context) const {
    const int latest = context.latest_capture(number_);
    if (latest < 0) {
        return 1;
    }
    int* record = context.capture(latest);
    // With one re-entry the counter goes 0, then -1, then back to 0 at the inner close; the outer
    // close then sets the end and the stamp.
    if (record[kCaptureCounter] >= 0) {
        record[kCaptureEnd] = context.position;
        record[kCaptureCounter] = context.close_counter++;
    } else {
        record[kCaptureCounter] += 1;  // an inner recursion level closes
    }
    return 1;
}

void GroupMarkerElement::undo_open(MatchContext& context) const {
    const int latest = context.latest_capture(number_);
    if (latest < 0) {
        return;
    }
    int* record = context.capture(latest);
    if (record[kCaptureCounter] < 0) {
        record[kCaptureCounter] += 1;
        return;
    }
    // Everything that ran later was undone, so the record is the top one.
    context.cut_captures(latest);
    // When latest was 0 the search starts at -1 and the index becomes -1, which means no record.
    context.capture_index[number_] = context.capture_at_or_below(number_, latest - 1);
}

void GroupMarkerElement::undo_close(MatchContext& context) const {
    const int latest = context.latest_capture(number_);
    if (latest < 0) {
        return;
    }
    int* record = context.capture(latest);
    // An end of -1 shows that the close only raised the counter, so the pending re-entry is put
    // back. Otherwise the record is reopened; close_counter is not wound back.
    if (record[kCaptureEnd] == -1) {
        record[kCaptureCounter] -= 1;
    } else {
        record[kCaptureEnd] = -1;
        record[kCaptureCounter] = 0;
    }
}

bool GroupMarkerElement::add_to_automaton(AutomatonBuilder& builder,
                                          AutomatonFragment& out) const {
    // The automaton reads no captures; a marker without a number fails every match.
    if (number_ < 0) {
        return false;
    }
    out = builder.group_marker(!closes_);
    return true;
}
