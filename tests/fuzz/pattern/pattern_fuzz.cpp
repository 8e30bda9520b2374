// Compile and whole-text match of arbitrary rules and codes, and the position automaton against
// the engine wherever it decides.
// Input: one byte of flags, two bytes (little endian) of pattern length, the pattern, then the
// text (up to its first zero byte, as a code is a null-terminated text).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pattern/compiled_pattern.h"
#include "pattern/match_driver.h"
#include "pattern/pattern.h"

namespace {

// A tenth of the real budget keeps the fuzzer fast; the budget's own behaviour is the same.
constexpr long long kFuzzBudget = kPatternStepBudget / 10;

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void check_result(const RegexPattern& pattern, const MatchResult& result, const MatchRun& run,
                  int length) {
    check(run.status >= kPatternOk && run.status <= kPatternOutOfMemory);
    check(run.steps <= kFuzzBudget + 1024);
    if (result.size() == 0) {
        return;
    }
    check(run.status == kPatternOk);
    const int highest = pattern.highest_group();
    check(result.size() == 2 * highest + 4);
    check(result[0] == 1 && result[1] == highest);
    // Group 0 is the whole text.
    check(result[2] == 0 && result[3] == length);
    for (int g = 1; g <= highest; ++g) {
        const int begin = result[2 + 2 * g];
        const int end = result[3 + 2 * g];
        check((begin == -1 && end == -1) || (begin >= -1 && begin <= end && end <= length));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    const int flags = data[0] & 63;
    size_t pattern_length = static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8);
    data += 3;
    size -= 3;
    if (pattern_length > size) {
        pattern_length = size;
    }
    const std::string rule(reinterpret_cast<const char*>(data), pattern_length);
    const std::string bytes(reinterpret_cast<const char*>(data) + pattern_length,
                            size - pattern_length);
    const std::string text = bytes.substr(0, bytes.find('\0'));

    RegexPattern pattern;
    pattern.compile(rule.data(), static_cast<int>(rule.size()), flags);
    check(pattern.compile_status() == kPatternOk ||
          pattern.compile_status() == kPatternNestingTooDeep);

    MatchRun run;
    const MatchResult result = match_whole_text(pattern, text.c_str(), kFuzzBudget, &run);
    check_result(pattern, result, run, static_cast<int>(text.size()));

    // Matching leaves the compiled rule as it was: a second run gives the same outcome.
    MatchRun again;
    const MatchResult second = match_whole_text(pattern, text.c_str(), kFuzzBudget, &again);
    check(again.status == run.status && again.steps == run.steps);
    check(second.size() == result.size());
    for (int i = 0; i < result.size(); ++i) {
        check(second[i] == result[i]);
    }

    // The faces the dialogs call, with the full budget, agree with a run that needed less.
    if (run.status != kPatternStepBudgetSpent) {
        int status = -1;
        const MatchResult face = pattern.match_exact(text.c_str(), &status);
        check(status == run.status && face.size() == result.size());
        for (int i = 0; i < result.size(); ++i) {
            check(face[i] == result[i]);
        }
        status = -1;
        check(pattern.matches(text.c_str(), &status) == (result.size() > 0));
        check(status == run.status);
    }

    // Where the automaton decides, the engine with the full budget says the same, was not
    // stopped, and stayed within the automaton's bound.
    if (pattern.compiled() != nullptr && pattern.compiled()->automaton().decides(text.size())) {
        MatchRun full;
        const MatchResult engine = match_whole_text(pattern, text.c_str(), kPatternStepBudget,
                                                    &full);
        check(full.status == kPatternOk);
        check(static_cast<double>(full.steps) <= pattern.compiled()->automaton().step_bound());
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        check(pattern.compiled()->automaton().accepts(bytes, static_cast<int>(text.size())) ==
              (engine.size() > 0));
        int status = -1;
        const MatchResult face = pattern.match_exact(text.c_str(), &status);
        check(status == kPatternOk && face.size() == engine.size());
        for (int i = 0; i < engine.size(); ++i) {
            check(face[i] == engine[i]);
        }
    }
    return 0;
}
