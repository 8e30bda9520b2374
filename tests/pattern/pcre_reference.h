#pragma once
// PCRE2 as the reference engine: whole-text matching of one pattern.

#include <string>
#include <vector>

struct PcreOutcome {
    bool compiled = false;
    bool matched = false;
    std::vector<long> groups;  // start, end per group 0 to the pattern's highest; -1 unset
};

// Options beyond ANCHORED | ENDANCHORED (whole-text matching) are PCRE2 option bits.
PcreOutcome pcre_match(const std::string& pattern, const std::string& text, unsigned options);
