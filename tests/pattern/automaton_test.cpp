// The position automaton that decides codes for rules needing nothing but the bytes, against
// the backtracking engine: on every rule and code the verdicts, the statuses and the groups
// of match_exact and matches() are the engine's; where the automaton decides, the engine was
// never stopped and took no more steps than the automaton's bound; rules whose engine verdict
// is not a plain automaton's are left to the engine.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pattern/compiled_pattern.h"
#include "pattern/match_driver.h"
#include "pattern/pattern.h"
#include "pattern_generator.h"
#include "test_support.h"

namespace {

bool decided(const RegexPattern& pattern, const std::string& text) {
    return pattern.compiled() != nullptr &&
           pattern.compiled()->automaton().decides(text.size());
}

// Counts of a comparison run, to show that both sides of each question were reached.
struct Tally {
    int cases = 0;
    int decided = 0;
    int decided_matches = 0;
};

// The faces the callers use against the engine run with the full budget.
void expect_engine_results(const RegexPattern& pattern, const std::string& rule,
                           const std::string& text, Tally& tally) {
    SCOPED_TRACE("rule " + printable(rule) + " text \"" + printable(text) + "\"");
    MatchRun run;
    const MatchResult engine =
        match_whole_text(pattern, text.c_str(), kPatternStepBudget, &run);
    const bool engine_matched = engine.size() > 0 && engine[0] != 0;

    int status = -1;
    const bool verdict = pattern.matches(text.c_str(), &status);
    EXPECT_EQ(verdict, engine_matched);
    EXPECT_EQ(status, run.status);

    status = -1;
    const MatchResult face = pattern.match_exact(text.c_str(), &status);
    EXPECT_EQ(status, run.status);
    ASSERT_EQ(face.size(), engine.size());
    for (int i = 0; i < face.size(); ++i) {
        EXPECT_EQ(face[i], engine[i]) << "entry " << i;
    }

    ++tally.cases;
    if (decided(pattern, text)) {
        ++tally.decided;
        tally.decided_matches += engine_matched ? 1 : 0;
        EXPECT_EQ(run.status, kPatternOk);
        EXPECT_LE(static_cast<double>(run.steps), pattern.compiled()->automaton().step_bound());
    }
}

// Rules of the kinds the gateways use, with the constructs around them that the automaton
// must read as the engine does (anchors anywhere, empty alternatives, nested and lazy
// repeats, classes, case) and some it must leave alone (possessive repeats, word and line
// boundaries, lookarounds, back-references).
class CodeRuleGenerator {
public:
    explicit CodeRuleGenerator(unsigned seed) : random_(seed) {}

    std::string next() { return alternation(2); }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    std::string alternation(int depth) {
        std::string text = sequence(depth);
        for (int more = pick(4) == 0 ? 1 + pick(2) : 0; more > 0; --more) {
            text += "|" + sequence(depth);
        }
        return text;
    }
    std::string sequence(int depth) {
        std::string text;
        for (int pieces = 1 + pick(4); pieces > 0; --pieces) {
            text += piece(depth);
        }
        return text;
    }
    std::string piece(int depth) {
        static const char* const kQuantifiers[] = {
            "?", "*", "+", "{2}", "{1,3}", "{0,2}", "{2,}", "??", "*?", "+?", "{1,2}?",
            "{3}", "{0,1}", "?+", "{4,6}",
        };
        std::string text = atom(depth);
        if (pick(3) == 0) {
            text += kQuantifiers[pick(sizeof kQuantifiers / sizeof kQuantifiers[0])];
        }
        return text;
    }
    std::string atom(int depth) {
        static const char* const kAtoms[] = {
            "1", "a", "A", "-", " ", "12", "aB", "\\d", "\\D", "\\w", "\\s", ".",
            "[0-9]", "[a-c]", "[^0-9]", "[ -]", "[A-Fa-f0-9]", "[[:digit:]x]", "[\\x80-\\xff]",
            "^", "$", "\\A", "\\z",
        };
        static const char* const kLeftToTheEngine[] = {
            "\\Z", "\\b", "(?=1)", "(?!a)", "(a)\\1", "(?>a|ab)",
        };
        if (pick(16) == 0) {
            return kLeftToTheEngine[pick(sizeof kLeftToTheEngine / sizeof kLeftToTheEngine[0])];
        }
        switch (depth > 0 ? pick(10) : 0) {
        case 1:
            return "(" + alternation(depth - 1) + ")";
        case 2:
            return "(?:" + alternation(depth - 1) + ")";
        case 3:
            return "(?i:" + alternation(depth - 1) + ")";
        default:
            return kAtoms[pick(sizeof kAtoms / sizeof kAtoms[0])];
        }
    }

    std::mt19937 random_;
};

// Codes over the bytes the rules test, high bytes and line breaks among them.
std::string random_code(std::mt19937& random) {
    static const char kBytes[] = "0123456789aAbB- \nx\xb0\xa1";
    const int length = std::uniform_int_distribution<int>(0, 10)(random);
    std::string code;
    for (int i = 0; i < length; ++i) {
        code += kBytes[std::uniform_int_distribution<int>(0, sizeof kBytes - 2)(random)];
    }
    return code;
}

struct Mode {
    const char* name;
    int flags;
    unsigned seed;
};

void PrintTo(const Mode& row, std::ostream* out) { *out << row.name; }

class AutomatonAgainstEngine : public ::testing::TestWithParam<Mode> {};

TEST_P(AutomatonAgainstEngine, GeneratedCodeRules) {
    const Mode& mode = GetParam();
    CodeRuleGenerator rules(mode.seed);
    std::mt19937 codes(mode.seed);
    Tally tally;
    for (int n = 0; n < 3000 && !HasFailure(); ++n) {
        const std::string rule = rules.next();
        RegexPattern pattern;
        pattern.compile(rule.data(), static_cast<int>(rule.size()), mode.flags);
        for (int c = 0; c < 40 && !HasFailure(); ++c) {
            expect_engine_results(pattern, rule, random_code(codes), tally);
        }
    }
    // Both the automaton and the engine decide a good share, and both verdicts occur.
    EXPECT_GT(tally.decided, tally.cases / 5);
    EXPECT_LT(tally.decided, tally.cases * 9 / 10);
    EXPECT_GT(tally.decided_matches, tally.decided / 50);
}

TEST_P(AutomatonAgainstEngine, PatternsThatAgreeWithPcre2) {
    const Mode& mode = GetParam();
    PatternGenerator generator(mode.seed, {true, (mode.flags & kRegexIgnoreCase) != 0});
    std::mt19937 random(mode.seed);
    Tally tally;
    for (int n = 0; n < 1500 && !HasFailure(); ++n) {
        const std::string rule = generator.next().text;
        RegexPattern pattern;
        pattern.compile(rule.data(), static_cast<int>(rule.size()), mode.flags);
        for (int c = 0; c < 30 && !HasFailure(); ++c) {
            std::string text;
            for (int length = std::uniform_int_distribution<int>(0, 6)(random); length > 0;
                 --length) {
                text += "abcA"[std::uniform_int_distribution<int>(0, 3)(random)];
            }
            expect_engine_results(pattern, rule, text, tally);
        }
    }
    EXPECT_GT(tally.decided, tally.cases / 20);
}

INSTANTIATE_TEST_SUITE_P(Flags, AutomatonAgainstEngine,
                         ::testing::Values(Mode{"None", 0, 11}, Mode{"IgnoreCase", kRegexIgnoreCase, 12},
                                           Mode{"SingleLine", kRegexSingleLine, 13},
                                           Mode{"MultiLine", kRegexMultiLine, 14}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return std::string(info.param.name);
                         });

struct RuleRow {
    const char* name;
    std::string rule;
    int flags;
    bool automaton;  // whether the automaton decides codes of this rule
    std::vector<std::string> codes;
};

void PrintTo(const RuleRow& row, std::ostream* out) { *out << row.name; }

class Rules : public ::testing::TestWithParam<RuleRow> {};

TEST_P(Rules, DecidedByTheRightEngineWithTheEnginesResults) {
    const RuleRow& row = GetParam();
    RegexPattern pattern;
    pattern.compile(row.rule.data(), static_cast<int>(row.rule.size()), row.flags);
    ASSERT_NE(pattern.compiled(), nullptr);
    EXPECT_EQ(pattern.compiled()->automaton().decides(1), row.automaton);
    Tally tally;
    for (const std::string& code : row.codes) {
        expect_engine_results(pattern, row.rule, code, tally);
    }
}

const std::string kLong(PositionAutomaton::kMaxLength + 1, '1');

INSTANTIATE_TEST_SUITE_P(
    Table, Rules,
    ::testing::Values(
        // The gateways' kinds, and how the engine reads bytes, newlines and case.
        RuleRow{"GroupedDigits", "^(\\d{4}[ -]?){3}\\d{4}$", 0, true,
                {"1234 5678 9012 3456", "1234-5678-90123456", "1234 5678 9012 345",
                 "1234_5678_9012_3456", "12345678901234567"}},
        RuleRow{"Prefixes", "^(JD|TB|PDD)\\d{12,16}$", 0, true,
                {"JD123456789012", "PDD1234567890123456", "JD12345678901", "TD123456789012"}},
        RuleRow{"Hex", "^[0-9a-f]{32}$", 0, true,
                {"0123456789abcdef0123456789abcdef", "0123456789ABCDEF0123456789abcdef"}},
        RuleRow{"DollarNotBeforeAFinalLineFeed", "^\\d+$", 0, true, {"123", "123\n", "\n"}},
        RuleRow{"DotAndLineFeed", "a.b", 0, true, {"axb", "a\nb", "a\xb0" "b"}},
        RuleRow{"DotTakesLineFeedInSingleLine", "a.b", kRegexSingleLine, true,
                {"a\nb", "ab"}},
        RuleRow{"IgnoreCase", "^gift[0-9a-f]{2}$", kRegexIgnoreCase, true,
                {"GIFTab", "GiFtAB", "GIFTag", "gift0"}},
        RuleRow{"ClassNamesKeepTheirCase", "(?i)[[:upper:]]+", 0, true, {"AB", "ab"}},
        RuleRow{"SignedRangeMatchesNothing", "[\\x00-\\xff]+", 0, true, {"a", "\xb0"}},
        RuleRow{"HighBytes", "^[\\x80-\\xff]{2}\\d$", 0, true, {"\xb0\xa1" "1", "ab1"}},
        RuleRow{"AnchorsInsideAlternatives", "(^a|b^)(c$|d)$", 0, true,
                {"ac", "ad", "bc", "acd"}},
        RuleRow{"RuleEndingAtTheEndMayBeEmpty", "^\\d*$", 0, true, {"", "1", "12a"}},
        RuleRow{"EmptyAlternativesBeforeTheEnd", "(|a)(|b)$", 0, true, {"a", "ab", "b", ""}},
        RuleRow{"LongCodeGoesToTheEngine", "^\\d+$", 0, true, {kLong, kLong + "a"}},
        // A group marker's call passes capture records, a step for every 16.
        RuleRow{"ManyGroupsCountTheirRecords", "(a" + std::string(20, '('), 0, true,
                {"aaa", "a", "ab"}},
        RuleRow{"RepeatedGroupPushesARecordEachTime", "^(\\d)+$", 0, true,
                {std::string(100, '1'), std::string(100, '1') + "a"}},
        RuleRow{"LazyRepeats", "^a+?b??\\d{2,3}?$", 0, true, {"ab12", "aa123", "b12"}},
        RuleRow{"EmptyWaysBeforeTheOneThatMatches", "(?:|)(?:|)|a", 0, true, {"a", "", "b"}},
        // The engine tries every way of a repeat's iterations, so a repeat of alternatives
        // that overlap has the language's verdict.
        RuleRow{"RepeatOfOverlappingAlternatives", "^(a|ab|b){1,4}c$", 0, true,
                {"aababac", "aababbc", "abc", "ababababc", "c"}},
        RuleRow{"UnboundedRepeatOfOverlappingAlternatives", "^(?:a|ab|b)*c$", 0, true,
                {"aababac", std::string(60, 'a') + "bc", std::string(60, 'a') + "b"}},
        // A greedy repeat goes on from each position once, so even this stays in the budget.
        RuleRow{"NestedQuantifiers", "(?:a+)+b", 0, true,
                {std::string(30, 'a'), std::string(128, 'a'), "aab"}},
        // Left to the engine.
        RuleRow{"RepeatFallingBackToEmpty", "(?:a?)*a", 0, false, {"a", "aa", ""}},
        // The group's capture records, which every marker call may pass, could take the
        // engine past the budget on a long code.
        RuleRow{"NestedQuantifiersInAGroup", "(a+)+b", 0, false,
                {std::string(30, 'a'), "aab"}},
        RuleRow{"Possessive", "a++a", 0, false, {"aa"}},
        RuleRow{"BackReference", "(a)\\1", 0, false, {"aa"}},
        RuleRow{"Lookahead", "(?=1)\\d+", 0, false, {"12", "21"}},
        RuleRow{"WordBoundary", "a\\b", 0, false, {"a"}},
        RuleRow{"BigZ", "a\\Z", 0, false, {"a\n"}},
        RuleRow{"MultiLine", "^a$", kRegexMultiLine, false, {"a", "b\na"}},
        RuleRow{"RightToLeft", "ab", kRegexRightToLeft, false, {"ab"}},
        RuleRow{"TooManyPositions", "\\d{65}", 0, false, {std::string(65, '1')}}),
    [](const ::testing::TestParamInfo<RuleRow>& info) { return std::string(info.param.name); });

} // namespace
