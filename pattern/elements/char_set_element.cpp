/*
 * Collects the parts of a bracket and flattens them into one 256-bit table, so that matching is a
 * single lookup. The builder takes ranges, singles and members first, then fold_case if case is
 * ignored, and bytes last, which applies the negation. The element copies the resulting table and
 * tests one byte against it, in either direction.
 */
#include "pattern/elements/char_set_element.h"

#include "pattern/match_context.h"
#include "pattern/position_automaton.h"

CharSetElement::CharSetElement(bool backwards, const ByteClass& bytes) {
    backwards_ = backwards;
    min_length_ = 1;
    table_ = bytes;
    // Points into this same object, so the table must stay where it is as long as the element is
    // used.
    single_byte_ = &table_;
    first_bytes_ = table_;
    may_start_empty_ = false;
}

// The casts set the order of the ends: 0x80 is kept as -128 and 0x7F as 127.
void CharSetBuilder::add_range(unsigned char first, unsigned char last) {
    ranges_.push_back(static_cast<signed char>(first));
    ranges_.push_back(static_cast<signed char>(last));
}

void CharSetBuilder::add_single(unsigned char byte) {
    singles_.push_back(static_cast<signed char>(byte));
}

void CharSetBuilder::add_member(const PatternElement* member) {
    // A member without a byte set adds nothing.
    if (const ByteClass* bytes = member->single_byte()) {
        members_.add_all(*bytes);
    }
}

bool CharSetBuilder::holds_single(int byte) const {
    for (int i = 0; i < singles_.size(); ++i) {
        if (singles_[i] == byte) {
            return true;
        }
    }
    return false;
}

bool CharSetBuilder::in_ranges(int value) const {
    for (int i = 0; i + 1 < ranges_.size(); i += 2) {
        if (ranges_[i] <= value && value <= ranges_[i + 1]) {
            return true;
        }
    }
    return false;
}

// Must run before bytes, so that a negated set excludes both cases. Members are left as they are.
void CharSetBuilder::fold_case() {
    // Only what was read from the bracket is folded, not what folding adds.
    const int range_count = ranges_.size();
    for (int i = 0; i + 1 < range_count; i += 2) {
        const int first = ranges_[i];
        const int last = ranges_[i + 1];
        const struct {
            int low, high, shift;
        } spans[] = {{'A', 'Z', 'a' - 'A'}, {'a', 'z', 'A' - 'a'}};
        for (const auto& span : spans) {
            const int lo = first > span.low ? first : span.low;
            const int hi = last < span.high ? last : span.high;
            if (lo > hi) {
                continue;
            }
            // For the range X to c, the upper part X to Z adds x to z, and the lower part a to c
            // adds A to C.
            const int new_lo = lo + span.shift;
            const int new_hi = hi + span.shift;
            if (first <= new_lo && new_hi <= last) {
                continue;  // already inside the range
            }
            add_range(static_cast<unsigned char>(new_lo), static_cast<unsigned char>(new_hi));
        }
    }
    const int single_count = singles_.size();
    for (int i = 0; i < single_count; ++i) {
        const int c = singles_[i];
        int other = -1;
        if (c >= 'A' && c <= 'Z') {
            other = c + ('a' - 'A');
        } else if (c >= 'a' && c <= 'z') {
            other = c - ('a' - 'A');
        }
        // A letter whose other case is already a single or lies in a range, added ones included,
        // needs no new entry.
        if (other >= 0 && !holds_single(other) && !in_ranges(other)) {
            add_single(static_cast<unsigned char>(other));
        }
    }
}

ByteClass CharSetBuilder::bytes() const {
    ByteClass found = members_;
    for (int i = 0; i + 1 < ranges_.size(); i += 2) {
        // Signed ends: the bytes from 0x80 on (-128 to -1) lie below those up to 0x7F.
        const int first = ranges_[i];
        const int last = ranges_[i + 1];
        if (first > last) {
            continue;  // matches nothing
        }
        // A range that crosses zero splits in two: 0xF0 to 0x10 is -16 to 16 and gives bytes 240
        // to 255 and 0 to 16. The reverse, 0x10 to 0xF0, has its first end above its last and was
        // skipped.
        if (first < 0) {
            found.add_range(first + 256, last < 0 ? last + 256 : 255);
        }
        if (last >= 0) {
            found.add_range(first < 0 ? 0 : first, last);
        }
    }
    for (int i = 0; i < singles_.size(); ++i) {
        found.add(static_cast<unsigned char>(singles_[i]));
    }
    // Inverted only after everything is gathered; an empty negated set therefore accepts every
    // byte.
    if (!positive_) {
        for (int w = 0; w < 4; ++w) {
            found.bits[w] = ~found.bits[w];
        }
    }
    return found;
}

int CharSetElement::match(MatchContext& context) const {
    context.step();
    // A missing byte (end of text) is in no set, not even a negated one.
    const int byte = byte_at(context, backwards_);
    if (byte < 0 || !table_.has(byte)) {
        return 0;
    }
    advance_position(context, backwards_, 1);
    return 1;
}

int CharSetElement::match_next(MatchContext& context) const {
    context.step();
    // A match consumed exactly one byte, so stepping back one restores the position without a
    // backtrack entry.
    advance_position(context, backwards_, -1);
    return 0;
}

bool CharSetElement::add_to_automaton(AutomatonBuilder& builder, AutomatonFragment& out) const {
    // A byte read backwards has no place in the automaton, so such an element declines.
    return !backwards_ && builder.byte_test(table_, out);
}
