#pragma once
// The pattern matcher: compiles a gateway's code rule and tells whether a code matches it as a
// whole. Bytes of the local code page, one byte one character; no platform service.

#include <memory>
#include <vector>

// Compile flags (one integer; the cashier dialogs pass 0).
enum : int {
    kRegexSingleLine = 1,  // "." also matches a line feed
    kRegexMultiLine = 2,   // "^" and "$" at line starts and line ends
    kRegexGlobal = 4,      // "\G" is the attempt's start (else it matches everywhere)
    kRegexIgnoreCase = 8,  // ASCII letters
    kRegexRightToLeft = 16,
    kRegexExtended = 32,   // blanks and "#" comments in the pattern are ignored
};

// Why a rule matched nothing although the code was not really tried against it. A rule comes
// from the gateway server and runs on the cash desk's window thread, so a rule that would nest
// too deeply or backtrack without end is stopped and reported instead. Never renumber.
enum : int {
    kPatternOk = 0,               // the code was tried; an empty result means no match
    kPatternNestingTooDeep = 1,   // the rule nests groups or brackets deeper than the cap
    kPatternStepBudgetSpent = 2,  // matching took more steps than the budget
    kPatternCallsTooDeep = 3,     // matching nested element calls deeper than the cap
    kPatternTextTooLong = 4,      // the code is longer than positions can count
    kPatternOutOfMemory = 5,      // a stack or list could not grow
};

// The caps, far above any real code rule (those nest two or three levels and need a few
// hundred steps).
constexpr int kPatternMaxNesting = 100;
constexpr long long kPatternStepBudget = 200000;
constexpr int kPatternMaxCallDepth = 1000;

// A fixed English text for a status above, for the caller's log line.
const char* pattern_status_text(int status);

// Empty when the text did not match. Otherwise 2 * G + 4 integers, G the highest group
// number: 1, G, then start and end (byte offsets, end exclusive) of groups 0 to G; -1, -1 for a
// group that captured nothing. Group 0 is the whole match. Up to eight integers (two groups)
// are held without an allocation.
class MatchResult {
public:
    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const int* data() const { return spilled_ ? spill_.data() : inline_; }
    int operator[](int i) const { return data()[i]; }

    // For the engine that builds it.
    void reserve(int n);
    void push_back(int value);
    void clear();

private:
    static constexpr int kInline = 8;

    int inline_[kInline] = {};
    std::vector<int> spill_;
    int size_ = 0;
    bool spilled_ = false;
};

class CompiledPattern;

class RegexPattern {
public:
    // An empty pattern: it matches nothing.
    RegexPattern();
    ~RegexPattern();
    RegexPattern(const RegexPattern&) = delete;
    RegexPattern& operator=(const RegexPattern&) = delete;

    // Forgets any earlier rule, then reads length bytes of text (no terminator needed) with
    // flags. Every text compiles; a null text leaves the pattern empty; a rule nested deeper
    // than kPatternMaxNesting leaves it empty with compile_status() set.
    void compile(const char* text, int length, int flags);
    // Matches the whole null-terminated text (null counts as empty) from its first byte to its
    // last. When status is given it receives kPatternOk, or the reason why the rule was not
    // really tried (the result is then empty); callers log that reason.
    MatchResult match_exact(const char* text, int* status = nullptr) const;
    // Whether match_exact would give a match, with the same status; cheaper, since no group
    // is reported.
    bool matches(const char* text, int* status = nullptr) const;
    // Deletes the compiled rule; the pattern is empty again and compile_status() is kPatternOk.
    void reset();

    // kPatternOk, or why the last compile left the pattern empty.
    int compile_status() const;
    int flags() const;
    int highest_group() const;

    // The compiled rule, for the engine and its tests; null before the first compile.
    const CompiledPattern* compiled() const { return compiled_.get(); }

private:
    // Made by the first compile and reused by later ones, so that compiling a rule for every
    // scanned code keeps what the last one allocated.
    std::unique_ptr<CompiledPattern> compiled_;
    int compile_status_ = kPatternOk;  // set when even the compiled rule could not be made
};
