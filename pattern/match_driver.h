#pragma once
// The whole-text match, with the step budget as a parameter (the tests and the benchmark read
// how many steps a match took).

#include "pattern/pattern.h"

struct MatchRun {
    int status = kPatternOk;
    long long steps = 0;  // element calls and counted work
};

// RegexPattern::match_exact with a budget of steps.
MatchResult match_whole_text(const RegexPattern& pattern, const char* text,
                             long long step_budget, MatchRun* run);
