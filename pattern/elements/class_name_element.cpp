/*
 * Maps a class name to a test number and works out once, in the constructor, which bytes pass that
 * test. Matching then only looks up a byte in the table, and a retry steps back over it. The
 * classification is written out here for ASCII, so it does not depend on the locale.
 */
#include "pattern/elements/class_name_element.h"

#include "pattern/match_context.h"
#include "pattern/position_automaton.h"

namespace {

// The index of a name is its Test value, so this list and the enum must keep the same order. The
// colon is part of each name, so a longer word that merely begins with one is not taken for it.
const char* const kNames[] = {"alnum:", "alpha:", "ascii:", "cntrl:", "digit:",
                              "graph:", "lower:", "print:", "punct:", "space:",
                              "upper:", "xdigit:", "blank:"};

// The constructor calls this with 0 to 127 only; an unknown test passes nothing.
bool passes(int test, int c) {
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    const bool digit = c >= '0' && c <= '9';
    const bool graph = c >= 33 && c <= 126;
    switch (test) {
    case ClassNameElement::kAlnum: return upper || lower || digit;
    case ClassNameElement::kAlpha: return upper || lower;
    case ClassNameElement::kAscii: return c <= 127;
    case ClassNameElement::kCntrl: return c < 32 || c == 127;
    case ClassNameElement::kDigit: return digit;
    case ClassNameElement::kGraph: return graph;
    case ClassNameElement::kLower: return lower;
    case ClassNameElement::kPrint: return c >= 32 && c <= 126;
    case ClassNameElement::kPunct: return graph && !(upper || lower || digit);
    case ClassNameElement::kSpace: return c == ' ' || (c >= 9 && c <= 13);
    case ClassNameElement::kUpper: return upper;
    case ClassNameElement::kXdigit:
        return digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    case ClassNameElement::kBlank: return c == ' ' || c == '\t';
    default: return false;
    }
}

} // namespace

int ClassNameElement::test_for(const std::string& text) {
    for (int test = 0; test < static_cast<int>(sizeof kNames / sizeof kNames[0]); ++test) {
        // Only the beginning is compared: "digit:" with more text after it gives 4, while "digit"
        // without the colon is too short to equal any name.
        if (text.compare(0, std::string::traits_type::length(kNames[test]), kNames[test]) == 0) {
            return test;
        }
    }
    return -1;
}

ClassNameElement::ClassNameElement(int test, bool backwards, bool positive) {
    backwards_ = backwards;
    min_length_ = 1;
    for (int byte = 0; byte < 128; ++byte) {
        // Comparing with positive covers both forms: a negated digit test takes the 118 other
        // ASCII bytes here and the upper 128 below.
        if (passes(test, byte) == positive) {
            table_.add(byte);
        }
    }
    if (!positive) {
        // Each word holds 64 bytes' bits, so words 2 and 3 are bytes 128 to 255, which the loop
        // does not reach.
        table_.bits[2] = ~std::uint64_t{0};  // bytes from 0x80 on pass no test
        table_.bits[3] = ~std::uint64_t{0};
    }
    single_byte_ = &table_;
    first_bytes_ = table_;
    may_start_empty_ = false;
}

int ClassNameElement::match(MatchContext& context) const {
    context.step();
    const int byte = byte_at(context, backwards_);
    if (byte < 0 || !table_.has(byte)) {
        return 0;
    }
    advance_position(context, backwards_, 1);
    return 1;
}

int ClassNameElement::match_next(MatchContext& context) const {
    context.step();
    // Nothing was pushed, since the match is known to have consumed one byte.
    advance_position(context, backwards_, -1);
    return 0;
}

bool ClassNameElement::add_to_automaton(AutomatonBuilder& builder,
                                        AutomatonFragment& out) const {
    return !backwards_ && builder.byte_test(table_, out);
}
