/*
 * Tests the position against the ends of the text, line breaks or word edges, without moving it or
 * pushing backtrack entries. The negated form inverts the finished answer. Only the plain text
 * start and text end can go into the automaton; the other kinds decline, which leaves them to
 * match.
 */
#include "pattern/elements/boundary_element.h"

#include "pattern/match_context.h"
#include "pattern/position_automaton.h"

namespace {

// The -1 for a place outside the text equals no byte, so callers can compare it without a range
// check.
int byte_or_missing(const MatchContext& context, int at) {
    return at >= 0 && at < context.length ? context.text[at] : -1;
}

bool is_word_byte(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '_';
}

} // namespace

BoundaryElement::BoundaryElement(int kind, bool positive) : kind_(kind), positive_(positive) {}

bool BoundaryElement::holds(const MatchContext& context) const {
    const int pos = context.position;
    const int len = context.length;
    switch (kind_) {
    case kTextStart:
        return pos == 0;
    case kTextEnd:
        return pos >= len;
    case kTextEndOrFinalBreak:
        if (pos >= len) {
            return true;
        }
        // In "ab" followed by CR LF (length 4) this kind holds at 2, 3 and 4.
        if (len >= 1 && context.text[len - 1] == '\n' && pos == len - 1) {
            return true;
        }
        return len >= 2 && context.text[len - 2] == '\r' && context.text[len - 1] == '\n' &&
               pos == len - 2;
    default:
        break;
    }
    const int before = byte_or_missing(context, pos - 1);
    const int at = byte_or_missing(context, pos);
    switch (kind_) {
    case kLineStart:
        // CR LF counts as one break: in "a", CR, LF, "b" a line ends at 1 and the next starts at
        // 3, while position 2 is neither.
        return pos == 0 || before == '\n' || (before == '\r' && at != '\n');
    case kLineEnd:
        return pos >= len || at == '\r' || (at == '\n' && before != '\r');
    case kWordBoundary:
        // A missing byte is no word byte, so the text's edges are boundaries only beside a word
        // byte, and empty text has none.
        return is_word_byte(before) != is_word_byte(at);
    default:
        return false;
    }
}

int BoundaryElement::match(MatchContext& context) const {
    context.step();
    return holds(context) == positive_ ? 1 : 0;
}

int BoundaryElement::match_next(MatchContext& context) const {
    context.step();
    return 0;
}

bool BoundaryElement::add_to_automaton(AutomatonBuilder& builder, AutomatonFragment& out) const {
    if (!positive_) {
        return false;
    }
    switch (kind_) {
    case kTextStart:
        return builder.text_start(out);
    case kTextEnd:
        return builder.text_end(out);
    default:
        return false;  // line and word boundaries, and "before a final line break"
    }
}
