#pragma once

#include "pattern/buffer.h"
#include "pattern/pattern_element.h"

// A bracket class, ".", or one of the built-in classes: one byte that lies in a range, equals a
// single byte or passes a member's test (negated when not positive). Ranges compare bytes as
// signed 8-bit values, so bytes from 0x80 on lie below "\0".
class CharSetElement : public PatternElement {
public:
    CharSetElement(bool backwards, bool positive);
    // A set whose bytes are known already (a built-in class): sealed at once.
    CharSetElement(bool backwards, const ByteClass& bytes);
    void add_range(unsigned char first, unsigned char last);
    void add_single(unsigned char byte);
    // member tests one byte (a class element); it must be sealed already.
    void add_member(const PatternElement* member);
    // With ignore case: letters of ranges and singles are added in the other case.
    void fold_case();
    // Fixes the set; call once all members are in.
    void seal();

    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;

private:
    bool holds_single(int byte) const;
    bool in_ranges(int value) const;

    Buffer<signed char, 16> ranges_;  // first, last pairs
    Buffer<signed char, 16> singles_;
    ElementList members_;
    bool positive_;
    ByteClass table_;
};
