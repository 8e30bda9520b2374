/*
 * Compares a fixed run of bytes with the text on the reading side of the position and moves past
 * it on success. The constructor prepares what other elements ask for: the least length, the
 * possible first bytes and, for a run of one byte, a class that lets repeats count bytes without
 * calling match. Nothing is saved for backtracking, because the length alone is enough to undo a
 * match.
 */
#include "pattern/elements/literal_element.h"

#include <cstring>

#include "pattern/match_context.h"
#include "pattern/position_automaton.h"

LiteralElement::LiteralElement(Bytes bytes, bool backwards, bool ignore_case)
    : bytes_(bytes), ignore_case_(ignore_case) {
    backwards_ = backwards;
    min_length_ = bytes_.size();
    if (bytes_.size() == 1) {
        const unsigned char c = bytes_[0];
        table_.add(c);
        // Both cases are added for a letter: 'k' gives 'K' and 'k', while a digit stays alone in
        // the class.
        if (ignore_case_ && ascii_upper(c) >= 'A' && ascii_upper(c) <= 'Z') {
            table_.add(ascii_upper(c));
            table_.add(ascii_upper(c) + ('a' - 'A'));
        }
        // Points into this object, so the class lives exactly as long as the element.
        single_byte_ = &table_;
    }
    if (bytes_.size() > 0) {
        const unsigned char c = bytes_[0];
        first_bytes_.add(c);
        if (ignore_case_ && ascii_upper(c) >= 'A' && ascii_upper(c) <= 'Z') {
            first_bytes_.add(ascii_upper(c));
            first_bytes_.add(ascii_upper(c) + ('a' - 'A'));
        }
        may_start_empty_ = false;
    }
}

int LiteralElement::match(MatchContext& context) const {
    context.step();
    const int count = bytes_.size();
    int from;
    if (backwards_) {
        if (context.position < count) {
            return 0;
        }
        // Reading backwards still compares in text order: at position 9 a run of 3 covers bytes 6
        // to 8.
        from = context.position - count;
    } else {
        if (context.length - context.position < count) {
            return 0;
        }
        from = context.position;
    }
    context.charge(count / 32);
    const unsigned char* text = context.text + from;
    if (ignore_case_) {
        for (int i = 0; i < count; ++i) {
            if (ascii_upper(text[i]) != ascii_upper(bytes_[i])) {
                return 0;
            }
        }
    } else if (count <= 8) {
        for (int i = 0; i < count; ++i) {
            if (text[i] != bytes_[i]) {
                return 0;
            }
        }
    } else if (std::memcmp(text, bytes_.data(), static_cast<size_t>(count)) != 0) {
        return 0;
    }
    advance_position(context, backwards_, count);
    return 1;
}

int LiteralElement::match_next(MatchContext& context) const {
    context.step();
    advance_position(context, backwards_, -bytes_.size());
    return 0;
}

bool LiteralElement::add_to_automaton(AutomatonBuilder& builder, AutomatonFragment& out) const {
    return !backwards_ && builder.literal(bytes_.data(), bytes_.size(), ignore_case_, out);
}
