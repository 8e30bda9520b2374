/*
 * Compiles patterns, runs them and unpacks the engine's flat result array into an Outcome, or into
 * a plain yes or no, for the tests to compare.
 */
#include "test_support.h"

#include <cstdio>

#include "pattern/match_driver.h"

Outcome run_compiled(const RegexPattern& pattern, const std::string& text, long long budget) {
    MatchRun run;
    const MatchResult result = match_whole_text(pattern, text.c_str(), budget, &run);
    Outcome outcome;
    // Status and steps are copied before the match test, so a run without a match still reports
    // them.
    outcome.status = run.status;
    outcome.steps = run.steps;
    outcome.matched = result.size() > 0 && result[0] != 0;
    if (outcome.matched) {
        // Entry 1 is the highest group number; the start and end pairs follow from entry 2.
        outcome.highest = result[1];
        outcome.groups.assign(result.data() + 2, result.data() + result.size());
    }
    return outcome;
}

Outcome run_pattern(const std::string& pattern, const std::string& text, int flags,
                    long long budget) {
    RegexPattern compiled;
    compiled.compile(pattern.data(), static_cast<int>(pattern.size()), flags);
    return run_compiled(compiled, text, budget);
}

bool code_matches(const std::string& pattern, const std::string& text, int flags) {
    RegexPattern compiled;
    compiled.compile(pattern.data(), static_cast<int>(pattern.size()), flags);
    const MatchResult result = compiled.match_exact(text.c_str());
    return result.size() >= 1 && result[0] != 0;
}

std::string printable(const std::string& text) {
    std::string out;
    // Unsigned keeps a high byte at two hex digits: 0xD6 prints as d6 instead of a sign-extended
    // value.
    for (unsigned char c : text) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}
