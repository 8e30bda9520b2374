/*
 * Turns the text of a rule into a tree of match elements by recursive descent. start_reading
 * splits the text into tokens; alternation reads sequences, a sequence reads pieces, and a piece
 * is an atom with at most one quantifier, while groups lead back to alternation. The methods share
 * one cursor over tokens_, which advance moves and restore sets. References, recursions and
 * conditions may name groups that stand further on, so they are collected while reading and
 * settled by resolve at the end. Malformed constructs are read as something simpler instead of
 * being rejected, but nesting beyond the cap throws CompileAbort.
 */
#include "pattern/pattern_parser.h"

#include <climits>
#include <cstring>
#include <initializer_list>

#include "pattern/elements/alternation_element.h"
#include "pattern/elements/atomic_element.h"
#include "pattern/elements/back_reference_element.h"
#include "pattern/elements/boundary_element.h"
#include "pattern/elements/char_set_element.h"
#include "pattern/elements/class_name_element.h"
#include "pattern/elements/conditional_element.h"
#include "pattern/elements/empty_element.h"
#include "pattern/elements/fixed_repeat_element.h"
#include "pattern/elements/greedy_repeat_element.h"
#include "pattern/elements/group_marker_element.h"
#include "pattern/elements/lazy_repeat_element.h"
#include "pattern/elements/literal_element.h"
#include "pattern/elements/lookaround_element.h"
#include "pattern/elements/match_start_element.h"
#include "pattern/elements/possessive_repeat_element.h"
#include "pattern/elements/recursion_element.h"
#include "pattern/elements/sequence_element.h"

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_blank(int c) { return c == ' ' || c == '\t'; }

bool is_quantifier(const Token& token) {
    return token.special &&
           (token.ch == '*' || token.ch == '+' || token.ch == '?' || token.ch == '{');
}

bool is_digit_token(const Token& token) { return !token.special && is_digit(token.ch); }

std::string lower_ascii(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
    }
    return lower;
}

// Built-in classes: slot 0 is the empty element, then eight classes left to right and the
// same eight right to left.
enum : int {
    kAnyByte, kAnyButLineFeed, kWord, kNotWord, kSpace, kNotSpace, kDigit, kNotDigit,
    kClassKinds
};

// Setting bit 0x20 folds upper to lower case, so "I" and "i" give the same flag. Other characters
// give 0, which flag_group merges in without effect. No letter yields the right-to-left or the
// extended flag, so a rule cannot switch those from inside.
int flag_of_letter(int c) {
    switch (c | 0x20) {
    case 'i': return kRegexIgnoreCase;
    case 'm': return kRegexMultiLine;
    case 's': return kRegexSingleLine;
    case 'g': return kRegexGlobal;
    default: return 0;
    }
}

// The bytes of each built-in class, worked out once for every pattern: "\s" reading backwards
// also holds form feed and vertical tab.
struct BuiltinBytes {
    ByteClass bytes[2][kClassKinds];

    BuiltinBytes() {
        for (int backwards = 0; backwards < 2; ++backwards) {
            ByteClass* b = bytes[backwards];
            b[kAnyByte] = ByteClass::every_byte();
            b[kAnyButLineFeed] = except(single('\n'));
            b[kWord].add_range('A', 'Z');
            b[kWord].add_range('a', 'z');
            b[kWord].add_range('0', '9');
            b[kWord].add('_');
            b[kNotWord] = except(b[kWord]);
            for (int c : {' ', '\t', '\r', '\n'}) {
                b[kSpace].add(c);
            }
            if (backwards) {
                b[kSpace].add('\f');
                b[kSpace].add('\v');
            }
            b[kNotSpace] = except(b[kSpace]);
            b[kDigit].add_range('0', '9');
            b[kNotDigit] = except(b[kDigit]);
        }
    }
    static ByteClass single(int c) {
        ByteClass one;
        one.add(c);
        return one;
    }
    static ByteClass except(const ByteClass& members) {
        ByteClass rest;
        for (int w = 0; w < 4; ++w) {
            rest.bits[w] = ~members.bits[w];
        }
        return rest;
    }
};

const ByteClass& builtin_bytes(bool backwards, int kind) {
    static const BuiltinBytes table;
    return table.bytes[backwards ? 1 : 0][kind];
}

} // namespace

// Reads one to three digits with blanks allowed around them: " 12 " gives 12. The whole text has
// to be used up, so "1234" gives -1 because its fourth digit is left over, and so do "" and "2a".
// Callers take -1 to mean that the text is a name.
int small_number(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && is_blank(text[i])) {
        ++i;
    }
    int number = 0;
    int digits = 0;
    while (i < text.size() && is_digit(text[i]) && digits < 3) {
        number = number * 10 + (text[i] - '0');
        ++i;
        ++digits;
    }
    while (i < text.size() && is_blank(text[i])) {
        ++i;
    }
    return digits > 0 && i == text.size() ? number : -1;
}

PatternParser::PatternParser(CompiledPattern& pattern, PatternText text, int flags)
    : pattern_(pattern), text_(text), flags_(flags) {}

void PatternParser::run() {
    start_reading(text_);
    // Reading stops at the end or at a ")" that closes nothing; the rest is ignored.
    pattern_.top_ = alternation(flags_);
    resolve();
}

// Tokens -------------------------------------------------------------------------------------

void PatternParser::start_reading(PatternText text) {
    tokens_.clear();
    Tokeniser(text, (flags_ & kRegexExtended) != 0).read_all(tokens_);
    restore(0);
}

void PatternParser::enter_nesting() {
    // Groups, brackets and sub-patterns are read by recursive calls, so this count bounds the
    // parser's own call stack. A call that returns needs its leave_nesting; after the throw the
    // count is not restored, as the parse is over.
    if (++depth_ > kPatternMaxNesting) {
        throw CompileAbort{kPatternNestingTooDeep};
    }
}

void PatternParser::close_group() {
    if (cur_.is(')')) {
        advance();
    }
}

// Ends at either closer, whether or not the token is special, and steps over it. Without a closer
// the name runs to the end of the text. Callers that accept a single closer pass it twice.
std::string PatternParser::collect_name(unsigned char closer, unsigned char other_closer) {
    std::string name;
    while (!cur_.is_end() && cur_.ch != closer && cur_.ch != other_closer) {
        name += static_cast<char>(cur_.ch);
        advance();
    }
    if (!cur_.is_end()) {
        advance();
    }
    return name;
}

std::string PatternParser::collect_to_close() {
    std::string text;
    while (!cur_.is(')') && !cur_.is_end()) {
        text += static_cast<char>(cur_.ch);
        advance();
    }
    return text;
}

// Shared elements ----------------------------------------------------------------------------

const PatternElement* PatternParser::builtin(int index) {
    PatternElement*& slot = pattern_.builtins_[index];
    if (slot != nullptr) {
        return slot;
    }
    if (index == 0) {
        slot = make<EmptyElement>();
        return slot;
    }
    // Index 0 is dealt with by now, so 1 to 8 read left to right and 9 to 16 right to left. Index
    // 12, for example, is backwards, and (12 - 1) % 8 = 3 picks kNotWord.
    const bool backwards = index > kClassKinds;
    slot = make<CharSetElement>(backwards, builtin_bytes(backwards, (index - 1) % kClassKinds));
    return slot;
}

const PatternElement* PatternParser::builtin_class(unsigned char letter, int flags) {
    int kind;
    switch (letter) {
    case '.': kind = (flags & kRegexSingleLine) ? kAnyByte : kAnyButLineFeed; break;
    case 'w': kind = kWord; break;
    case 'W': kind = kNotWord; break;
    case 's': kind = kSpace; break;
    case 'S': kind = kNotSpace; break;
    case 'd': kind = kDigit; break;
    default: kind = kNotDigit; break;
    }
    const bool backwards = (flags & kRegexRightToLeft) != 0;
    return builtin(1 + (backwards ? kClassKinds : 0) + kind);
}

// Alternations, sequences, pieces ------------------------------------------------------------

const PatternElement* PatternParser::alternation(int flags) {
    // One flags value for all alternatives: "(?i)" in one changes it for the later ones too.
    int shared = flags;
    // Reading stops at a ")" or at the end without stepping over it; the caller closes its own
    // group. The flags came in by value, so a change made by "(?i)" inside a group ends with that
    // group.
    ElementList alternatives;
    alternatives.push_back(sequence(shared));
    while (cur_.is('|')) {
        advance();
        alternatives.push_back(sequence(shared));
    }
    if (alternatives.size() == 1) {
        return alternatives[0];
    }
    return make<AlternationElement>(in_arena(alternatives));
}

// Every piece takes at least one token, which is what ends the loop. An empty alternative, as
// after the bar in "a|", becomes the shared empty element.
const PatternElement* PatternParser::sequence(int& flags) {
    ElementList pieces;
    while (!cur_.is('|') && !cur_.is(')') && !cur_.is_end()) {
        pieces.push_back(piece(flags));
    }
    if (pieces.empty()) {
        return empty();
    }
    if (pieces.size() == 1) {
        return pieces[0];
    }
    return make<SequenceElement>(in_arena(pieces), (flags & kRegexRightToLeft) != 0);
}

const PatternElement* PatternParser::piece(int& flags) {
    // Only one quantifier is taken per atom: in "a**" the first star repeats "a" and the second is
    // read by the next piece as a literal star.
    return quantified(atom(flags));
}

const PatternElement* PatternParser::atom(int& flags) {
    if (cur_.special) {
        switch (cur_.ch) {
        case '(':
            return group(flags);
        case '[':
            return bracket_or_class_name(flags);
        case '.': case 'w': case 'W': case 's': case 'S': case 'd': case 'D': {
            const PatternElement* set = builtin_class(cur_.ch, flags);
            advance();
            return set;
        }
        case '^': case '$': case 'A': case 'Z': case 'z': case 'b': case 'B': case 'G':
            return anchor(flags);
        case '\\': case 'k': case 'g':
            return back_reference(flags);
        default:
            break;  // "*", "+", "?", "{", "}" with nothing before them stand for themselves
        }
    }
    return literal_run(flags);
}

const PatternElement* PatternParser::quantified(const PatternElement* atom) {
    if (!cur_.special) {
        return atom;
    }
    switch (cur_.ch) {
    case '*':
        advance();
        return repeat(atom, 0, INT_MAX);
    case '+':
        advance();
        return repeat(atom, 1, INT_MAX);
    case '?':
        advance();
        return repeat(atom, 0, 1);
    case '{':
        return counted(atom);
    default:
        return atom;
    }
}

// The repeat elements take the minimum and the number of further rounds, not the maximum: "{2,5}"
// arrives as 2 and 3. An open end is INT_MAX, so "+" passes 1 and INT_MAX - 1, and the two never
// add up to more than an int holds.
const PatternElement* PatternParser::repeat(const PatternElement* atom, int minimum,
                                            int maximum) {
    if (cur_.is('?')) {
        advance();
        return make<LazyRepeatElement>(atom, minimum, maximum - minimum);
    }
    if (cur_.is('+')) {
        advance();
        return make<PossessiveRepeatElement>(atom, minimum, maximum - minimum);
    }
    return make<GreedyRepeatElement>(atom, minimum, maximum - minimum);
}

// "{2,}" has no upper limit, "{1234}" reads 123 and ignores the rest, and "{5,2}" raises the
// maximum to 5 and so becomes a fixed count. A "{" that is never closed takes the rest of the text
// as its count.
const PatternElement* PatternParser::counted(const PatternElement* atom) {
    advance();  // "{"
    // The count's characters are the tokens up to the "}", read where they stand.
    const int first = at_;
    int end = first;
    while (!tokens_[end].is('}') && !tokens_[end].is_end()) {
        ++end;
    }
    restore(tokens_[end].is('}') ? end + 1 : end);
    const Token* const text = tokens_.data() + first;
    const int n = end - first;
    int i = 0;
    auto skip_blanks = [&] {
        while (i < n && is_blank(text[i].ch)) {
            ++i;
        }
    };
    auto read_number = [&] {
        int value = 0;
        for (int digits = 0; digits < 3 && i < n && is_digit(text[i].ch); ++digits, ++i) {
            value = value * 10 + (text[i].ch - '0');
        }
        return value;
    };
    skip_blanks();
    if (i >= n || !is_digit(text[i].ch)) {
        return empty();  // no count: the atom is dropped
    }
    const int minimum = read_number();
    int maximum = minimum;
    if (!(i < n && is_digit(text[i].ch))) {  // a fourth digit ends the reading
        skip_blanks();
        if (i < n && text[i].ch == ',') {
            ++i;
            skip_blanks();
            maximum = i < n && is_digit(text[i].ch) ? read_number() : INT_MAX;
        }
    }
    if (maximum < minimum) {
        maximum = minimum;
    }
    if (maximum == 0) {
        // Dropping the atom takes it out of the tree only: a capturing group in it keeps its
        // number and its group-table entry, so a recursion can still reach it.
        return empty();
    }
    if (minimum == maximum) {
        if (cur_.is('?') || cur_.is('+')) {
            advance();  // no effect on a fixed count
        }
        return make<FixedRepeatElement>(atom, minimum);
    }
    return repeat(atom, minimum, maximum);
}

const PatternElement* PatternParser::literal_run(int flags) {
    // A quantifier always applies to one character: the run stops before a byte that has one.
    const int first = at_;
    int end = first + 1;
    // In "abc+" the run stops before "c", because the token after it is a quantifier; "ab" becomes
    // one element and "c" is read next with its "+". The scan relies on the end token being
    // special, and it looks one token further only when the current one is not.
    while (!tokens_[end].special && !is_quantifier(tokens_[end + 1])) {
        ++end;
    }
    const int count = end - first;
    // The bytes are copied into the arena, where they stay with the compiled rule; the tokens they
    // come from are cleared by the next start_reading.
    unsigned char* bytes =
        static_cast<unsigned char*>(pattern_.arena_.allocate(static_cast<size_t>(count)));
    for (int i = 0; i < count; ++i) {
        bytes[i] = tokens_[first + i].ch;
    }
    restore(end);
    return make<LiteralElement>(LiteralElement::Bytes{bytes, count},
                                (flags & kRegexRightToLeft) != 0, (flags & kRegexIgnoreCase) != 0);
}

const PatternElement* PatternParser::anchor(int flags) {
    const unsigned char c = cur_.ch;
    advance();
    const bool multi_line = (flags & kRegexMultiLine) != 0;
    switch (c) {
    case '^':
        return make<BoundaryElement>(multi_line ? BoundaryElement::kLineStart
                                                : BoundaryElement::kTextStart, true);
    case '$':
        return make<BoundaryElement>(multi_line ? BoundaryElement::kLineEnd
                                                : BoundaryElement::kTextEnd, true);
    case 'A':
        return make<BoundaryElement>(BoundaryElement::kTextStart, true);
    case 'Z':
        return make<BoundaryElement>(BoundaryElement::kTextEndOrFinalBreak, true);
    case 'z':
        return make<BoundaryElement>(BoundaryElement::kTextEnd, true);
    case 'b':
        return make<BoundaryElement>(BoundaryElement::kWordBoundary, true);
    case 'B':
        return make<BoundaryElement>(BoundaryElement::kWordBoundary, false);
    default:  // "G"
        if (flags & kRegexGlobal) {
            return make<MatchStartElement>();
        }
        return empty();
    }
}

const PatternElement* PatternParser::back_reference(int flags) {
    const unsigned char kind = cur_.ch;
    advance();
    int number = 0;
    std::string name;
    bool by_name = false;
    // The brackets may hold a number or a name: "\k<12>" refers to group 12 directly, while
    // "\k<id>" keeps -1 until resolve looks the name up. Without brackets at most three digit
    // tokens are taken, and no digit at all gives 0.
    if ((kind == 'k' || kind == 'g') && !cur_.is_end() && (cur_.ch == '<' || cur_.ch == '\'')) {
        advance();
        name = collect_name('>', '\'');
        number = small_number(name);
        by_name = number < 0;
    } else {
        for (int digits = 0; digits < 3 && is_digit_token(cur_); ++digits) {
            number = number * 10 + (cur_.ch - '0');
            advance();
        }
    }
    BackReferenceElement* reference = make<BackReferenceElement>(
        number, (flags & kRegexRightToLeft) != 0, (flags & kRegexIgnoreCase) != 0, name);
    if (by_name) {
        named_references_.push_back(reference);
    }
    return reference;
}

// Brackets and class names -------------------------------------------------------------------

const PatternElement* PatternParser::bracket_or_class_name(int flags) {
    if (next_.is(':')) {
        if (const PatternElement* named = class_name(flags)) {
            return named;
        }
    }
    return bracket(flags);
}

const PatternElement* PatternParser::class_name(int flags) {
    const int start = at_;
    advance();  // "["
    advance();  // ":"
    bool negated = false;
    if (cur_.is('^')) {
        negated = true;
        advance();
    }
    std::string name;
    while (!cur_.is(']') && !cur_.is_end()) {
        name += static_cast<char>(cur_.ch);
        advance();
    }
    const int test = ClassNameElement::test_for(name);
    if (test < 0) {
        // The cursor must be back at the start because the caller reads the same tokens again: if
        // "xy" is no known class name, "[:xy]" becomes a set of ":", "x" and "y".
        restore(start);  // read the "[" as an ordinary bracket instead
        return nullptr;
    }
    if (cur_.is(']')) {
        advance();
    }
    return make<ClassNameElement>(test, (flags & kRegexRightToLeft) != 0, !negated);
}

const PatternElement* PatternParser::bracket(int flags) {
    enter_nesting();
    advance();  // "["
    bool positive = true;
    if (cur_.is('^')) {
        positive = false;
        advance();
    }
    CharSetBuilder set(positive);
    while (!cur_.is(']') && !cur_.is_end()) {
        // strchr also finds the terminating zero of its list, so a zero byte has to be ruled out
        // first.
        if (cur_.special && cur_.ch != 0 && std::strchr("dDsSwW", cur_.ch) != nullptr) {
            set.add_member(builtin_class(cur_.ch, flags));
            advance();
        } else if (cur_.is('[') && next_.is(':')) {
            const PatternElement* member = class_name(flags);
            if (member == nullptr) {
                // Only a "[" before ":" can open a nested set; elsewhere inside brackets it is an
                // ordinary member. This recursion is why brackets count towards the nesting cap.
                member = bracket(flags);
            }
            set.add_member(member);
        } else if (next_.is('-') && !after_.special) {
            // A range uses up three tokens: first byte, "-" and last byte. In "[a-]" the token
            // after the "-" is the special "]", so no range is formed and "a" and "-" are added
            // singly.
            set.add_range(cur_.ch, after_.ch);
            advance();
            advance();
            advance();
        } else {
            // Also "-" that forms no range and escapes without a meaning here, such as "\B".
            set.add_single(cur_.ch);
            advance();
        }
    }
    if (cur_.is(']')) {
        advance();
    }
    // Folding waits until the last member is in, so that it covers ranges and nested sets as well
    // as single bytes, and it has to come before bytes() is read for the element.
    if (flags & kRegexIgnoreCase) {
        set.fold_case();
    }
    leave_nesting();
    return make<CharSetElement>((flags & kRegexRightToLeft) != 0, set.bytes());
}

// Groups -------------------------------------------------------------------------------------

const PatternElement* PatternParser::group(int& flags) {
    enter_nesting();
    advance();  // "("
    const PatternElement* element;
    if (!cur_.is('?')) {
        element = capturing_group(flags);
        leave_nesting();
        return element;
    }
    advance();  // "?"
    // Both are 0 at the end of the text, so an unfinished "(?" fits no special form and ends in
    // the last branch. The order of the tests matters: "(?<=" and "(?<!" must be tried before
    // "(?<", which would otherwise take the "=" or "!" as the start of a group name.
    const unsigned char c = cur_.is_end() ? 0 : cur_.ch;
    const unsigned char n = next_.is_end() ? 0 : next_.ch;
    if (cur_.is('(')) {
        element = conditional(flags);
    } else if (c == ':' && !cur_.special) {
        advance();
        element = alternation(flags);
        close_group();
    } else if (c == '=' || c == '!') {
        advance();
        element = lookaround(flags, false, c == '=');
    } else if (c == '<' && (n == '=' || n == '!')) {
        advance();
        advance();
        element = lookaround(flags, true, n == '=');
    } else if (c == '<' || c == '\'') {
        advance();
        element = named_group(flags, c == '<' ? '>' : '\'');
    } else if (c == 'P' && (n == '<' || n == '\'')) {
        advance();
        advance();
        element = named_group(flags, n == '<' ? '>' : '\'');
    } else if (c == '>') {
        advance();
        const PatternElement* inner = alternation(flags);
        close_group();
        element = make<AtomicElement>(inner);
    } else if (c == 'R') {
        advance();
        element = recursion_by_r();
    } else {
        // This is the only call here that gets the flags by reference, because a bare "(?i)"
        // changes them for what follows in the enclosing alternation.
        element = recursion_by_number_or_flags(flags);
    }
    leave_nesting();
    return element;
}

// In both directions the opening marker is made with false and the closing one with true: left to
// right "first" opens with backwards = false, right to left "last" opens with !backwards = false.
// Both are handed back so that a named group, built with number -1, can get its number later.
const PatternElement* PatternParser::wrap_group(const PatternElement* content, int number,
                                                bool backwards, GroupMarkerElement** open,
                                                GroupMarkerElement** close) {
    // Right to left the sequence runs last to first, so the last marker opens.
    GroupMarkerElement* first = make<GroupMarkerElement>(number, backwards);
    GroupMarkerElement* last = make<GroupMarkerElement>(number, !backwards);
    ElementList parts;
    parts.push_back(first);
    parts.push_back(content);
    parts.push_back(last);
    *open = backwards ? last : first;
    *close = backwards ? first : last;
    return make<SequenceElement>(in_arena(parts), backwards);
}

const PatternElement* PatternParser::capturing_group(int flags) {
    // Numbered when the "(" is read, so in the order of the "(".
    const int number = ++pattern_.highest_group_;
    const PatternElement* content = alternation(flags);
    close_group();
    GroupMarkerElement* open;
    GroupMarkerElement* close;
    const PatternElement* group =
        wrap_group(content, number, (flags & kRegexRightToLeft) != 0, &open, &close);
    // "(a(b))" numbers the outer group 1 and the inner one 2, but the inner one is finished first:
    // it grows the table to three entries, leaving entry 1 as a -1 placeholder that the outer
    // group then fills.
    pattern_.group_table_.grow_filled(number + 1, GroupTableEntry{-1, nullptr});
    pattern_.group_table_[number] = GroupTableEntry{number, group};
    return group;
}

const PatternElement* PatternParser::named_group(int flags, unsigned char closer) {
    std::string name = collect_name(closer, closer);
    const PatternElement* content = alternation(flags);
    close_group();
    GroupMarkerElement* open;
    GroupMarkerElement* close;
    const PatternElement* group =
        wrap_group(content, -1, (flags & kRegexRightToLeft) != 0, &open, &close);
    // Recorded only once the content is read, so an inner named group comes before the one around
    // it: in "(?<a>(?<b>x))" the group b is numbered first.
    named_groups_.push_back(NamedGroup{std::move(name), open, close, group, -1});
    ++pattern_.named_group_count_;
    return group;
}

const PatternElement* PatternParser::lookaround(int flags, bool behind, bool positive) {
    // A lookbehind's content is read right to left so that it matches backwards from the
    // position; a lookahead's always left to right.
    const int inner = behind ? (flags | kRegexRightToLeft) : (flags & ~kRegexRightToLeft);
    const PatternElement* content = alternation(inner);
    close_group();
    return make<LookaroundElement>(content, positive);
}

const PatternElement* PatternParser::conditional(int flags) {
    int shared = flags;
    const PatternElement* condition = nullptr;
    int number = -1;
    std::string name;
    bool by_name = false;
    if (next_.is('?')) {
        condition = group(shared);  // the assertion group that follows
    } else {
        advance();  // "("
        // The condition is cut out of the rule's text by byte positions, not gathered from tokens,
        // because sub_pattern may have to split the same bytes into tokens again as a pattern of
        // their own.
        const int begin = cur_.pos;
        while (!cur_.is(')') && !cur_.is_end()) {
            advance();
        }
        const int end = cur_.pos > begin ? cur_.pos : begin;
        close_group();
        name.assign(reinterpret_cast<const char*>(text_.data) + begin,
                    static_cast<size_t>(end - begin));
        number = small_number(name);
        // A condition that is not a number stays ambiguous until all groups are known. It is
        // therefore compiled as a lookahead and its name is kept as well: resolve sets the group
        // if one has that name, otherwise the lookahead remains the condition.
        if (number < 0) {
            const PatternText text(reinterpret_cast<const char*>(text_.data) + begin,
                                   end - begin);
            condition = make<LookaroundElement>(
                sub_pattern(text, shared & ~kRegexRightToLeft), true);
            by_name = true;
        }
    }
    // This is read as a sequence, so the first "|" separates yes from no, while later ones belong
    // to no: "(?(1)a|b|c)" has "a" for yes and "b|c" for no.
    const PatternElement* yes = sequence(shared);
    const PatternElement* no = nullptr;
    if (cur_.is('|')) {
        advance();
        no = alternation(shared);
    }
    close_group();
    ConditionalElement* element = make<ConditionalElement>(number, condition, yes, no, name);
    if (by_name) {
        named_conditions_.push_back(element);
    }
    return element;
}

const PatternElement* PatternParser::sub_pattern(PatternText text, int flags) {
    // Token positions count from the start of the text being read, so text_ is exchanged together
    // with tokens_; a condition nested in this one cuts its name out of text_. The saved tokens go
    // back before restore, which sets the cursor on them.
    TokenList saved_tokens = std::move(tokens_);
    const int saved_at = at_;
    const PatternText saved_text = text_;
    text_ = text;
    start_reading(text);
    enter_nesting();
    const PatternElement* element = alternation(flags);
    leave_nesting();
    tokens_ = std::move(saved_tokens);
    restore(saved_at);
    text_ = saved_text;
    return element;
}

RecursionElement* PatternParser::recursion_to(int number, std::string name) {
    RecursionElement* recursion = make<RecursionElement>(number, std::move(name));
    recursions_.push_back(recursion);
    return recursion;
}

const PatternElement* PatternParser::recursion_by_r() {
    if (!cur_.is_end() && (cur_.ch == '<' || cur_.ch == '\'')) {
        const unsigned char closer = cur_.ch == '<' ? '>' : '\'';
        advance();
        std::string name = collect_name(closer, closer);
        collect_to_close();
        close_group();
        const int number = small_number(name);
        // -3 marks a recursion by name that resolve_recursions still has to look up; "(?R<2>)"
        // holds a number and needs no lookup.
        return number >= 0 ? recursion_to(number, std::string())
                           : recursion_to(-3, std::move(name));
    }
    const std::string text = collect_to_close();
    close_group();
    size_t i = 0;
    while (i < text.size() && is_blank(text[i])) {
        ++i;
    }
    int number = 0;
    for (int digits = 0; digits < 3 && i < text.size() && is_digit(text[i]); ++digits, ++i) {
        number = number * 10 + (text[i] - '0');
    }
    // "(?R)" has no digits and gives 0, the whole pattern, while "(?R12)" gives group 12. Whatever
    // follows the third digit is ignored.
    return recursion_to(number, std::string());
}

const PatternElement* PatternParser::recursion_by_number_or_flags(int& flags) {
    const int start = at_;
    while (!cur_.special && is_blank(cur_.ch)) {
        advance();
    }
    if (is_digit_token(cur_)) {
        int number = 0;
        for (int digits = 0; digits < 3 && is_digit_token(cur_); ++digits) {
            number = number * 10 + (cur_.ch - '0');
            advance();
        }
        collect_to_close();
        close_group();
        return recursion_to(number, std::string());
    }
    restore(start);
    return flag_group(flags);
}

const PatternElement* PatternParser::flag_group(int& flags) {
    int on = 0;
    int off = 0;
    bool clearing = false;
    while (!cur_.is_end() && cur_.ch != ':' && !cur_.is(')') && !cur_.is('(')) {
        if (cur_.ch == '-') {
            clearing = true;
        } else if (clearing) {
            off |= flag_of_letter(cur_.ch);
        } else {
            on |= flag_of_letter(cur_.ch);
        }
        advance();
    }
    // Clearing wins over setting. With only kRegexSingleLine (1) in force, "(?i-s)" gives on = 8
    // and off = 1, and (1 | 8) & ~1 = 8 leaves only kRegexIgnoreCase.
    const int changed = (flags | on) & ~off;
    if (!cur_.is_end() && cur_.ch == ':') {
        advance();
        const PatternElement* content = alternation(changed);
        close_group();
        return content;
    }
    if (cur_.is('(')) {
        const PatternElement* content = alternation(changed);
        close_group();
        return content;
    }
    // "(?i)": the flags of the enclosing alternation change from here on.
    flags = changed;
    close_group();
    return empty();
}

// After reading ------------------------------------------------------------------------------

int PatternParser::number_for_name(const std::string& name) const {
    const auto found = name_numbers_.find(lower_ascii(name));
    return found == name_numbers_.end() ? -1 : found->second;
}

void PatternParser::number_named_groups() {
    int highest = pattern_.highest_group_;
    for (NamedGroup& named : named_groups_) {
        // With one plain group and the names "n", "N" and "7" in this order, "n" and "N" both get
        // 2 and "7" gets 7. A numeric name does not raise the local highest, which is why resolve
        // works out the highest number afresh from the table.
        const int digits = small_number(named.name);
        if (digits >= 0) {
            named.number = digits;
        } else {
            // Groups of equal name (ignoring ASCII case) share the number of the first.
            const auto inserted = name_numbers_.emplace(lower_ascii(named.name), highest + 1);
            if (inserted.second) {
                ++highest;
            }
            named.number = inserted.first->second;
        }
        named.open->set_number(named.number);
        named.close->set_number(named.number);
        pattern_.group_table_.push_back(GroupTableEntry{named.number, named.sequence});
    }
}

void PatternParser::resolve() {
    auto& table = pattern_.group_table_;
    // A rule without plain groups has no entries yet; entry 0 must be made for the whole pattern
    // before the named groups are appended behind it.
    table.grow_filled(1, GroupTableEntry{-1, nullptr});
    table[0] = GroupTableEntry{0, pattern_.top_};
    if (!named_groups_.empty()) {
        number_named_groups();
    }

    int highest = 0;
    for (int i = 1; i < table.size(); ++i) {
        if (table[i].number > highest) {
            highest = table[i].number;
        }
    }
    // This has to be set before resolve_recursions runs, which sizes its list by it and checks
    // each recursion's number against it.
    pattern_.highest_group_ = highest;
    pattern_.group_table_count_ = table.size();
    if (!recursions_.empty()) {
        resolve_recursions();
    }
    for (BackReferenceElement* reference : named_references_) {
        reference->set_number(number_for_name(reference->name()));
    }
    for (ConditionalElement* condition : named_conditions_) {
        const int number = number_for_name(condition->name());
        if (number >= 0) {
            condition->set_group(number);
        }
    }
}

void PatternParser::resolve_recursions() {
    const auto& table = pattern_.group_table_;
    // Per group number the first group-table entry of that number, from entry 1.
    std::vector<const PatternElement*> first_of_number(
        static_cast<size_t>(pattern_.highest_group_) + 1, nullptr);
    // Running from the last entry to the first lets the lowest index overwrite the others, so the
    // first group with a shared number becomes the target.
    for (int i = table.size() - 1; i >= 1; --i) {
        if (table[i].number >= 0) {
            first_of_number[static_cast<size_t>(table[i].number)] = table[i].element;
        }
    }
    for (RecursionElement* recursion : recursions_) {
        if (recursion->number() == -3) {
            const int number = number_for_name(recursion->name());
            if (number < 0) {
                continue;  // names no group: keeps no target
            }
            recursion->set_number(number);
        }
        if (recursion->number() == 0) {
            recursion->set_target(pattern_.top_);
            continue;
        }
        const int number = recursion->number();
        // A recursion may ask for a number that no group has, such as "(?9)" in a rule with two
        // groups; the range test keeps it out of the list, and it gets no target.
        if (number <= pattern_.highest_group_ && first_of_number[static_cast<size_t>(number)]) {
            recursion->set_target(first_of_number[static_cast<size_t>(number)]);
        }
    }
}
