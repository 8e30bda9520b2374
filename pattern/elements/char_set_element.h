#pragma once

#include "pattern/buffer.h"
#include "pattern/pattern_element.h"

// A bracket class, ".", or one of the built-in classes: one byte out of a fixed set (the
// set's bytes are worked out when the bracket is read, see CharSetBuilder).
class CharSetElement : public PatternElement {
public:
    CharSetElement(bool backwards, const ByteClass& bytes);

    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;
    bool add_to_automaton(AutomatonBuilder& builder, AutomatonFragment& out) const override;

private:
    ByteClass table_;
};

// The members of a bracket as the parser reads them: one byte that lies in a range, equals a
// single byte or passes a member's test, negated when not positive. Ranges compare bytes as
// signed 8-bit values, so bytes from 0x80 on lie below "\0".
class CharSetBuilder {
public:
    explicit CharSetBuilder(bool positive) : positive_(positive) {}
    void add_range(unsigned char first, unsigned char last);
    void add_single(unsigned char byte);
    // member tests one byte (a class element, whose set is known).
    void add_member(const PatternElement* member);
    // With ignore case: letters of ranges and singles are added in the other case.
    void fold_case();
    // The bytes the set accepts.
    ByteClass bytes() const;

private:
    bool holds_single(int byte) const;
    bool in_ranges(int value) const;

    Buffer<signed char, 16> ranges_;  // first, last pairs
    Buffer<signed char, 16> singles_;
    ByteClass members_;  // the bytes the members accept
    bool positive_;
};
