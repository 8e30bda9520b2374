/*
 * Builds a random regular expression by recursion: alternation() joins sequences, sequence() joins
 * pieces, piece() takes an atom and may quantify it, and atom() can return to alternation()
 * through group(). Each level hands back a Node whose flags describe its text, and the caller
 * merges them into its own, so that piece() and next() can decide without parsing the text again.
 * The group counter and the list of closed groups are shared by one whole attempt, so parts have
 * to be generated in the order in which they appear in the pattern.
 */
#include "pattern_generator.h"

GeneratedPattern PatternGenerator::next() {
    for (;;) {
        // A rejected attempt may have numbered groups already, so each attempt starts the count
        // again.
        groups_ = 0;
        closed_groups_.clear();
        const Node node = alternation(3);
        if (node.can_be_empty && !options_.overlapping_repeats) {
            continue;
        }
        return GeneratedPattern{(options_.ignore_case ? "(?i)" : "") + node.text,
                                !node.empty_quantified};
    }
}

PatternGenerator::Node PatternGenerator::alternation(int depth) {
    Node node = sequence(depth);
    // Two times in three the sequence stands alone; otherwise one or two more alternatives follow.
    const int more = pick(3) == 0 ? 1 + pick(2) : 0;
    for (int i = 0; i < more; ++i) {
        const Node next = sequence(depth);
        node.text += "|" + next.text;
        // One alternative that can be empty is enough, but zero width needs all of them: "a|^" can
        // be empty yet is not zero width, while "^|$" is both.
        node.can_be_empty = node.can_be_empty || next.can_be_empty;
        node.zero_width = node.zero_width && next.zero_width;
        node.empty_quantified = node.empty_quantified || next.empty_quantified;
    }
    return node;
}

PatternGenerator::Node PatternGenerator::sequence(int depth) {
    Node node;
    // With no pieces drawn these values stand, which is right for an empty sequence; each piece
    // can only turn them off.
    node.can_be_empty = true;
    node.zero_width = true;
    const int pieces = pick(4);
    for (int i = 0; i < pieces; ++i) {
        const Node next = piece(depth);
        node.text += next.text;
        node.can_be_empty = node.can_be_empty && next.can_be_empty;
        node.zero_width = node.zero_width && next.zero_width;
        node.empty_quantified = node.empty_quantified || next.empty_quantified;
    }
    return node;
}

PatternGenerator::Node PatternGenerator::piece(int depth) {
    if (options_.overlapping_repeats && pick(3) == 0) {
        return overlapping_repeat();
    }
    Node node = atom(depth);
    // Zero-width parts such as "^" or a lookahead never get a quantifier.
    if (node.zero_width || pick(2) == 0) {
        return node;
    }
    struct Quantifier {
        const char* text;
        bool zero_minimum;
    };
    // "{2}" has to stay first, because index 0 is used without a draw for parts that can be empty.
    static const Quantifier kQuantifiers[] = {
        {"{2}", false},   {"*", true},    {"+", false},   {"?", true},     {"{1,3}", false},
        {"{0,2}", true},  {"{2,}", false}, {"*?", true},  {"+?", false},   {"??", true},
        {"{1,3}?", false}, {"{2,}?", false}, {"*+", true}, {"++", false},  {"?+", true},
        {"{0,2}+", true},
    };
    // Parts that can match empty take only the fixed count, the first row.
    const int count = static_cast<int>(sizeof kQuantifiers / sizeof kQuantifiers[0]);
    const Quantifier& q = kQuantifiers[node.can_be_empty ? 0 : pick(count)];
    const std::string quantifier = q.text;
    const bool zero_minimum = q.zero_minimum;
    // This reads can_be_empty before the quantifier changes it: "a*" leaves the mark unset, while
    // "(?:a|^)" becomes "(?:a|^){2}" and sets it.
    node.empty_quantified = node.empty_quantified || node.can_be_empty;
    node.can_be_empty = node.can_be_empty || zero_minimum;
    node.text += quantifier;
    return node;
}

PatternGenerator::Node PatternGenerator::atom(int depth) {
    Node node;
    // At depth 0 the draw stops at 6, so no group is opened and the recursion ends.
    switch (pick(depth > 0 ? 12 : 7)) {
    case 0:
    case 1:
    case 2:
        node.text = std::string(1, letter());
        return node;
    case 3: {
        static const char* const kClasses[] = {"[ab]", "[^a]", "[a-c]", "[bc]", "\\w", "\\W",
                                               ".", "[^bc]", "\\d", "\\D"};
        node.text = kClasses[pick(10)];
        return node;
    }
    case 4:
        for (int i = 2 + pick(2); i > 0; --i) {
            node.text += letter();
        }
        return node;
    case 5: {
        static const char* const kAnchors[] = {"\\b", "\\B", "^", "$", "\\A", "\\z"};
        node.text = kAnchors[pick(6)];
        node.can_be_empty = true;
        node.zero_width = true;
        return node;
    }
    case 6:
        if (options_.back_references && !closed_groups_.empty()) {
            const int number = closed_groups_[static_cast<size_t>(pick(
                static_cast<int>(closed_groups_.size())))];
            // No piece or quantifier begins with a digit, so the number cannot run into the text
            // after it.
            node.text = "\\" + std::to_string(number);
            node.can_be_empty = true;  // the group may have captured nothing
            return node;
        }
        node.text = std::string(1, letter());
        return node;
    default:
        return group(depth);
    }
}

PatternGenerator::Node PatternGenerator::group(int depth) {
    const int kind = pick(6);
    if (kind == 5) {
        // Lookbehind of a fixed length, which both engines accept.
        std::string content;
        // One or two items of exactly one character each keep the length fixed.
        for (int i = 1 + pick(2); i > 0; --i) {
            content += pick(2) ? std::string(1, letter()) : std::string("[ab]");
        }
        Node node;
        node.text = (pick(2) ? "(?<=" : "(?<!") + content + ")";
        node.can_be_empty = true;
        node.zero_width = true;
        return node;
    }
    // Groups are numbered by their opening parenthesis, so the number is taken before the content
    // is generated. It is listed as closed only afterwards, which keeps a back-reference inside
    // from naming its own group: in "((a)b)" group 2 is listed before group 1.
    const int number = kind < 2 ? ++groups_ : 0;
    Node inner = alternation(depth - 1);
    if (number > 0) {
        closed_groups_.push_back(number);
    }
    switch (kind) {
    case 0:
    case 1:
        inner.text = "(" + inner.text + ")";
        return inner;
    case 2:
        inner.text = "(?:" + inner.text + ")";
        return inner;
    case 3:
        inner.text = "(?>" + inner.text + ")";
        return inner;
    default:
        inner.text = (pick(2) ? "(?=" : "(?!") + inner.text + ")";
        inner.can_be_empty = true;
        inner.zero_width = true;
        return inner;
    }
}

PatternGenerator::Node PatternGenerator::overlapping_repeat() {
    // Two or three alternatives of one or two bytes over two letters, so that they often
    // share a prefix or make one another up.
    static const char* const kAlternatives[] = {"a", "b", "ab", "ba", "aa", "bb"};
    static const char* const kQuantifiers[] = {"*", "+", "{0,3}", "{1,4}", "{2,}", "?",
                                               "*?", "{1,3}?", "{2}"};
    Node node;
    const int number = pick(2) == 0 ? ++groups_ : 0;
    node.text = number > 0 ? "(" : "(?:";
    for (int i = 2 + pick(2); i > 0; --i) {
        node.text += kAlternatives[pick(6)];
        // The count runs down, so the last alternative gets no bar: "a|" and then "ab" give
        // "(?:a|ab)".
        node.text += i > 1 ? "|" : "";
    }
    node.text += ")";
    if (number > 0) {
        closed_groups_.push_back(number);
    }
    const char* quantifier = kQuantifiers[pick(9)];
    node.text += quantifier;
    // The first characters tell whether zero repeats are allowed: "*?" and "{0,3}" qualify,
    // "{1,4}" does not. No alternative is empty, so nothing else can make the part empty.
    node.can_be_empty = quantifier[0] == '*' || quantifier[0] == '?' ||
                        std::string(quantifier).rfind("{0", 0) == 0;
    return node;
}
