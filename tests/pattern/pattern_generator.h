#pragma once
// Random patterns over the constructs where this engine and PCRE2 mean the same thing.
//
// Kept out, each for a reason the differences table shows:
// - variable quantifiers over parts that can match empty: an iteration that consumes nothing
//   is given another way to consume something first (a possessive repeat keeps that way, and
//   the groups differ); fixed counts of such parts stay in;
// - quantified assertions; lookbehinds other than of fixed length; back-references other than
//   to a group closed before them;
// - syntax that either engine reads its own way (counts without digits, "]" first in a class,
//   escapes outside the common set).

#include <random>
#include <string>
#include <vector>

struct GeneratedPattern {
    std::string text;
    bool captures_comparable;  // no quantified part can match empty
};

class PatternGenerator {
public:
    struct Options {
        bool back_references = false;
        bool ignore_case = false;  // a leading "(?i)"
        // Also repeats of alternatives that overlap ("(?:a|ab|b){1,4}"), whose iterations
        // reach one position in several ways, and patterns that can match the empty text.
        bool overlapping_repeats = false;
    };
    PatternGenerator(unsigned seed, Options options) : random_(seed), options_(options) {}

    GeneratedPattern next();

private:
    struct Node {
        std::string text;
        bool can_be_empty = false;
        bool zero_width = false;
        bool empty_quantified = false;  // a quantified part inside can match empty
    };

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    char letter() { return "abc"[pick(3)]; }
    Node alternation(int depth);
    Node sequence(int depth);
    Node piece(int depth);
    Node atom(int depth);
    Node group(int depth);
    Node overlapping_repeat();

    std::mt19937 random_;
    Options options_;
    int groups_ = 0;
    std::vector<int> closed_groups_;
};
