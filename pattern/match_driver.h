#pragma once
// The whole-text match, with the step budget as a parameter (the tests and the benchmark read
// how many steps a match took).

#include "pattern/compiled_pattern.h"
#include "pattern/pattern.h"

struct MatchRun {
    int status = kPatternOk;
    long long steps = 0;  // element calls and counted work
};

// Whether the text of length bytes fails without being tried: it is shorter than every way of
// matching, or no way starts with its first byte.
bool fails_at_once(const CompiledPattern& pattern, const char* text, size_t length);

// CompiledPattern::match_exact with a budget of steps.
MatchResult match_whole_text(const CompiledPattern& pattern, const char* text,
                             long long step_budget, MatchRun* run);

// The same for a pattern as callers hold it (one never compiled matches nothing).
inline MatchResult match_whole_text(const RegexPattern& pattern, const char* text,
                                    long long step_budget, MatchRun* run) {
    if (pattern.compiled() == nullptr) {
        if (run != nullptr) {
            *run = MatchRun();
            run->status = pattern.compile_status();
        }
        return MatchResult();
    }
    return match_whole_text(*pattern.compiled(), text, step_budget, run);
}
