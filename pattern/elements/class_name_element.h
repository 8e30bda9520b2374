#pragma once

#include <string>

#include "pattern/pattern_element.h"

// "[:name:]": one byte that passes a named test of the plain ASCII classification (bytes from
// 0x80 on pass none), negated when not positive.
class ClassNameElement : public PatternElement {
public:
    enum Test : int {
        kAlnum, kAlpha, kAscii, kCntrl, kDigit, kGraph, kLower,
        kPrint, kPunct, kSpace, kUpper, kXdigit, kBlank,
    };
    // The test whose name and ":" the text begins with, -1 when none.
    static int test_for(const std::string& text);

    ClassNameElement(int test, bool backwards, bool positive);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;
    bool add_to_automaton(AutomatonBuilder& builder, AutomatonFragment& out) const override;

private:
    ByteClass table_;
};
