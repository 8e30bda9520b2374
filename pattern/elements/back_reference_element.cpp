/*
 * Compares the text at the position with what a group captured last, byte by byte or with ASCII
 * case folded. A missing group or capture fails the match. Success saves the old position on the
 * backtrack stack, which is all that match_next needs to undo it.
 */
#include "pattern/elements/back_reference_element.h"

#include <utility>

#include "pattern/elements/literal_element.h"
#include "pattern/match_context.h"

BackReferenceElement::BackReferenceElement(int number, bool backwards, bool ignore_case,
                                           std::string name)
    : number_(number), ignore_case_(ignore_case), name_(std::move(name)) {
    backwards_ = backwards;
    // The captured text is unknown until matching, so no first byte can be ruled out.
    first_bytes_ = ByteClass::every_byte();
}

int BackReferenceElement::match(MatchContext& context) const {
    context.step();
    if (number_ < 0 || number_ >= context.capture_index.size()) {
        return 0;
    }
    const int latest = context.latest_capture(number_);
    if (latest < 0) {
        return 0;
    }
    const int* record = context.capture(latest);
    int from = record[kCaptureStart];
    int to = record[kCaptureEnd] == -1 ? context.position : record[kCaptureEnd];
    // Start and end may come in either order, so they are sorted before the length is taken.
    if (from > to) {
        const int t = from;
        from = to;
        to = t;
    }
    if (from < 0 || to > context.length) {
        return 0;
    }
    const int count = to - from;
    int at;
    if (backwards_) {
        if (context.position - count < 0) {
            return 0;
        }
        at = context.position - count;
    } else {
        // With length 10 and 4 captured bytes, position 6 is the last that fits.
        if (context.position < 0 || context.position > context.length - count) {
            return 0;
        }
        at = context.position;
    }
    // Long comparisons cost extra: 100 bytes charge 3, fewer than 32 charge nothing.
    context.charge(count / 32);
    for (int i = 0; i < count; ++i) {
        const unsigned char a = context.text[from + i];
        const unsigned char b = context.text[at + i];
        if (a != b && !(ignore_case_ && ascii_upper(a) == ascii_upper(b))) {
            return 0;
        }
    }
    context.backtrack.push_back(context.position);
    advance_position(context, backwards_, count);
    return 1;
}

int BackReferenceElement::match_next(MatchContext& context) const {
    context.step();
    context.position = context.backtrack.pop();
    return 0;
}
