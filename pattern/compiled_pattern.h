#pragma once
// A compiled rule: the element tree of one pattern, its group table and the memory they live
// in. RegexPattern (pattern/pattern.h) holds one; the parser fills it and the engine walks it.

#include <atomic>

#include "pattern/buffer.h"
#include "pattern/element_arena.h"
#include "pattern/pattern.h"
#include "pattern/position_automaton.h"

class PatternElement;

// One entry of a compiled pattern's group table.
struct GroupTableEntry {
    int number;
    const PatternElement* element;
};

class CompiledPattern {
public:
    CompiledPattern() = default;
    ~CompiledPattern();
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;

    // RegexPattern::compile, match_exact and reset on this rule.
    void compile(const char* text, int length, int flags);
    MatchResult match_exact(const char* text, int* status) const;
    bool matches(const char* text, int* status) const;
    void reset();

    int compile_status() const { return compile_status_; }
    int flags() const { return flags_; }
    int highest_group() const { return highest_group_; }
    // The top element of the tree, null while the pattern is empty.
    const PatternElement* top() const { return top_; }
    // Whether a match may depend on what the groups captured, not only on positions: the rule
    // holds a back-reference, a condition or a recursion.
    bool captures_steer() const { return captures_steer_; }
    // Decides codes for a rule that needs nothing but the bytes (unusable for the others);
    // built when first asked for.
    const PositionAutomaton& automaton() const;

private:
    friend class PatternParser;

    static constexpr int kBuiltinCount = 17;

    enum : int { kAutomatonUnbuilt, kAutomatonWanted, kAutomatonBuilding, kAutomatonBuilt };
    // The automaton for a match: made for the rule's second code, since a rule compiled for
    // one code only (the cashier dialog's walk) would not earn its making back; until then
    // one that decides nothing.
    const PositionAutomaton& automaton_for_match() const;
    enum class Verdict { kNone, kNoMatch, kMatch };
    // The verdict on a code of length bytes (more when it is kMaxLength + 1) when it needs
    // no engine: the code fails at once, or the automaton decides it.
    Verdict verdict_without_engine(const char* text, size_t length) const;

    const PatternElement* top_ = nullptr;
    int flags_ = 0;
    int highest_group_ = 0;
    int named_group_count_ = 0;
    int group_table_count_ = 0;
    Buffer<PatternElement*, 16> elements_;  // those that own memory (names), to destroy
    Buffer<GroupTableEntry, 4> group_table_;
    ElementArena arena_;  // where the elements live
    PatternElement* builtins_[kBuiltinCount] = {};
    int compile_status_ = kPatternOk;
    bool captures_steer_ = false;
    // Built at most once per compile, even when several threads match at once.
    mutable PositionAutomaton automaton_;
    mutable std::atomic<int> automaton_state_{kAutomatonUnbuilt};
};
