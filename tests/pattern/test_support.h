#pragma once
// Runs a pattern the way the cashier dialogs do and reports what came out.

#include <string>
#include <vector>

#include "pattern/pattern.h"

struct Outcome {
    bool matched = false;
    int highest = -1;          // G of the result, -1 without a match
    std::vector<int> groups;   // start, end per group 0 to G
    int status = kPatternOk;
    long long steps = 0;
};

// Compiles pattern (its full length) with flags and matches text as a whole.
Outcome run_pattern(const std::string& pattern, const std::string& text, int flags = 0,
                    long long budget = kPatternStepBudget);
// Matches text against an already compiled pattern.
Outcome run_compiled(const RegexPattern& pattern, const std::string& text,
                     long long budget = kPatternStepBudget);
// The callers' test: at least one entry and entry 0 not 0.
bool code_matches(const std::string& pattern, const std::string& text, int flags = 0);
// Readable form of a text with control and high bytes escaped, for failure messages.
std::string printable(const std::string& text);
