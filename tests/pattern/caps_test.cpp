// Rules come from the gateway server and run on the cash desk's window thread: a rule nested
// too deeply or one that would backtrack without end is stopped by a cap, matches nothing, and
// the reason reaches the caller.

#include <gtest/gtest.h>

#include <string>

#include "pattern/compiled_pattern.h"
#include "test_support.h"

namespace {

// Builds depth openers, one "a" and depth closing brackets: depth 3 with the default opener gives
// "(((a)))". An opener must leave exactly one parenthesis open for the rule to balance. "(?(?=a)"
// does, because the lookahead inside it closes itself.
std::string nested_groups(int depth, const std::string& opener = "(") {
    std::string pattern;
    for (int i = 0; i < depth; ++i) {
        pattern += opener;
    }
    pattern += "a";
    pattern += std::string(static_cast<size_t>(depth), ')');
    return pattern;
}

TEST(NestingCap, RulesUpToTheCapCompile) {
    RegexPattern pattern;
    // The cap is inclusive: a rule nested exactly kPatternMaxNesting deep must compile and match,
    // and one level more is the first row of the next test.
    const std::string rule = nested_groups(kPatternMaxNesting);
    pattern.compile(rule.data(), static_cast<int>(rule.size()), 0);
    EXPECT_EQ(pattern.compile_status(), kPatternOk);
    // Seeded with -1 rather than kPatternOk, so the check below reads what match_exact stored.
    int status = -1;
    EXPECT_GT(pattern.match_exact("a", &status).size(), 0);
    EXPECT_EQ(status, kPatternOk);
}

TEST(NestingCap, DeeperRulesMatchNothingAndSayWhy) {
    struct Row {
        const char* name;
        std::string rule;
    };
    const Row rows[] = {
        {"OneLevelTooMany", nested_groups(kPatternMaxNesting + 1)},
        {"ThousandsOfGroups", nested_groups(5000)},
        {"ThousandsOfUnclosedGroups", std::string(20000, '(')},
        {"NestedLookarounds", nested_groups(3000, "(?=")},
        {"NestedAtomicGroups", nested_groups(3000, "(?>")},
        {"NestedConditions", nested_groups(3000, "(?(?=a)")},
        {"NestedNamedGroups", nested_groups(3000, "(?<n>")},
        // A class name outside the list is read as an inner bracket, and so on inward.
        {"NestedBrackets", "[" + [] {
             // Gives one "[" followed by 3000 times "[:x", 9001 bytes without a single closing
             // bracket.
             std::string inner;
             for (int i = 0; i < 3000; ++i) {
                 inner += "[:x";
             }
             return inner;
         }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RegexPattern pattern;
        pattern.compile(row.rule.data(), static_cast<int>(row.rule.size()), 0);
        EXPECT_EQ(pattern.compile_status(), kPatternNestingTooDeep);
        // Fatal, because the next line dereferences the pointer: a refused rule still leaves a
        // compiled object, but one with no top element.
        ASSERT_NE(pattern.compiled(), nullptr);
        EXPECT_EQ(pattern.compiled()->top(), nullptr);
        // Starts at the success value, so the reason expected below can only come from
        // match_exact, which has to report the earlier compile failure again.
        int status = kPatternOk;
        EXPECT_EQ(pattern.match_exact("a", &status).size(), 0);
        EXPECT_EQ(status, kPatternNestingTooDeep);
        EXPECT_STRNE(pattern_status_text(status), "");
    }
}

TEST(NestingCap, ResetClearsTheReason) {
    RegexPattern pattern;
    const std::string deep = nested_groups(5000);
    pattern.compile(deep.data(), static_cast<int>(deep.size()), 0);
    ASSERT_EQ(pattern.compile_status(), kPatternNestingTooDeep);
    // After a reset there is no rule at all. That also matches nothing, but with kPatternOk, so a
    // caller can tell an absent rule from a refused one.
    pattern.reset();
    int status = -1;
    EXPECT_EQ(pattern.match_exact("a", &status).size(), 0);
    EXPECT_EQ(status, kPatternOk);
}

TEST(NestingCap, ALaterCompileClearsTheReason) {
    RegexPattern pattern;
    const std::string deep = nested_groups(5000);
    pattern.compile(deep.data(), static_cast<int>(deep.size()), 0);
    ASSERT_EQ(pattern.compile_status(), kPatternNestingTooDeep);
    // Compiles over the refused rule without a reset in between: the status describes the latest
    // compile and must not stick to the object.
    pattern.compile("a", 1, 0);
    EXPECT_EQ(pattern.compile_status(), kPatternOk);
    int status = -1;
    EXPECT_GT(pattern.match_exact("a", &status).size(), 0);
    EXPECT_EQ(status, kPatternOk);
}

struct Hostile {
    const char* name;
    std::string rule;
    std::string text;
    bool needs_the_budget;  // false: the rule fails on its own, well within the budget
};

// Case names in test output instead of raw bytes.
void PrintTo(const Hostile& row, std::ostream* out) { *out << row.name; }

// Short for a text, yet enough to blow up a rule whose every way is tried: "(a|a)*" has two
// choices per byte, so 2^30, over a billion, ways to take all thirty.
const std::string kThirtyAs(30, 'a');

class HostileRules : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileRules, EndWithNoMatchWithinTheBudget) {
    const Hostile& row = GetParam();
    const Outcome got = run_pattern(row.rule, row.text);
    EXPECT_FALSE(got.matched);
    EXPECT_LE(got.steps, kPatternStepBudget + 64);  // a step may finish its counted work
    if (row.needs_the_budget) {
        EXPECT_EQ(got.status, kPatternStepBudgetSpent);
    } else {
        // Here kPatternOk with no match means the search ran to its end and found nothing, as
        // opposed to being cut off.
        EXPECT_EQ(got.status, kPatternOk);
    }
    // The compiled rule is untouched by a stopped match and serves the next code.
    RegexPattern pattern;
    pattern.compile(row.rule.data(), static_cast<int>(row.rule.size()), 0);
    // The result is dropped on purpose. This match only uses the compiled rule once, so that the
    // run below shows whether anything was left behind that changes the status or the step count.
    pattern.match_exact(row.text.c_str());
    const Outcome again = run_compiled(pattern, row.text);
    EXPECT_EQ(again.status, got.status);
    EXPECT_EQ(again.steps, got.steps) << "the budget is a count, the same each time";
}

// Each rule needs a "b" and no text holds one, so no row can match and only the number of ways
// tried differs. Polynomial is not cheap at any length: "(a+)+b" fails by itself on 30 bytes but
// spends the budget on 3000.
INSTANTIATE_TEST_SUITE_P(
    Rules, HostileRules,
    ::testing::Values(
        // A greedy repeat skips a way that arrives where an earlier way arrived with no
        // more iterations, which keeps these polynomial: they fail well within the budget.
        Hostile{"NestedQuantifiers", "(a+)+b", kThirtyAs, false},
        Hostile{"NestedStars", "(a*)*b", kThirtyAs, false},
        Hostile{"OverlappingAlternatives", "(a|aa)+b", kThirtyAs, false},
        Hostile{"EqualAlternatives", "(a|a)*b", kThirtyAs, false},
        Hostile{"CountedRepeatOfEqualAlternatives", "(?:a|a){0,30}b", kThirtyAs, false},
        Hostile{"NestedQuantifiersLongText", "(a+)+b", std::string(3000, 'a'), true},
        Hostile{"NestedStarsLongText", "(a*)*b", std::string(3000, 'a'), true},
        Hostile{"EqualAlternativesLongText", "(a|a)*b", std::string(100000, 'a'), true},
        // With a back-reference every way is tried, and only the budget stops them.
        Hostile{"EqualAlternativesWithAReference", "(a|a)*b\\1", kThirtyAs, true},
        Hostile{"FixedRepeatOfEmptyCapableGroup", "(a*){30}b", kThirtyAs, true},
        Hostile{"FixedRepeatOfOptionalGroup", "(a?){30}a{30}b", std::string(31, 'a'), true},
        Hostile{"NestedFixedRepeats", "((a?){10}){10}b", kThirtyAs, true},
        Hostile{"BranchingRecursionIntoAGroup", "((?1)|(?1)|a)*b", kThirtyAs, true},
        Hostile{"BranchingRecursionIntoThePattern", "(?:(?R)|(?R)|a)b", kThirtyAs, true}),
    [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

TEST(StepBudget, IsACountThatStopsAtItsLimit) {
    const Outcome free_run = run_pattern("(a+)+b", kThirtyAs);
    ASSERT_EQ(free_run.status, kPatternOk);
    // Makes sure the run is long enough for half of its steps to be a real cut.
    ASSERT_GT(free_run.steps, 1000);
    const Outcome stopped = run_pattern("(a+)+b", kThirtyAs, 0, free_run.steps / 2);
    EXPECT_FALSE(stopped.matched);
    EXPECT_EQ(stopped.status, kPatternStepBudgetSpent);
    // The limit is inclusive. If the free run took 2000 steps, a limit of 1000 stops it and a
    // limit of 2000 lets it finish.
    const Outcome enough = run_pattern("(a+)+b", kThirtyAs, 0, free_run.steps);
    EXPECT_EQ(enough.status, kPatternOk);
}

TEST(StepBudget, AStoppedMatchThatWouldHaveMatchedStillMatchesNothing) {
    const std::string text = std::string(25, 'a') + "b";
    // The only match leaves all 25 optional groups empty, since "a{25}" needs each "a". Greedy
    // groups try that last, so 1000 steps run out first, and the ways tried so far must not be
    // reported as a match.
    const Outcome stopped = run_pattern("(a?){25}a{25}b", text, 0, 1000);
    EXPECT_FALSE(stopped.matched);
    EXPECT_EQ(stopped.status, kPatternStepBudgetSpent);
}

TEST(StepBudget, RealCodeRulesUseAFractionOfIt) {
    struct Rule {
        const char* rule;
        const char* code;
    };
    const Rule rules[] = {
        {"^1[0-5]\\d{16}$", "134567890123456789"},
        {"^(2[5-9]|30)\\d{14,22}$", "301234567890123456789012"},
        {"^(10|11|12|13|14|15)\\d{16}$", "154567890123456789"},
        {"^(\\d{4}[ -]?){3}\\d{4}$", "1234 5678 9012 3456"},
        {"^(GC|GIFT)[0-9A-F]{12}$", "GIFT0123456789AB"},
        {"^(4|5[1-5]|62)\\d{14,17}$", "6222021234567890123"},
        {"\\d{16,19}", "12345678901234567890"},
    };
    for (const Rule& rule : rules) {
        // Only status and steps are checked, not the match: the last rule takes at most 19 digits
        // and its code has 20, so it covers the cost of a failing code too.
        const Outcome got = run_pattern(rule.rule, rule.code);
        EXPECT_EQ(got.status, kPatternOk) << rule.rule;
        EXPECT_LT(got.steps, kPatternStepBudget / 100) << rule.rule;
    }
}

TEST(CallDepthCap, DeeplyNestedRecursionStopsAndSaysWhy) {
    // Each recursion re-enters sixty nested groups: the calls would nest thousands deep.
    std::string rule(60, '(');
    rule += "a(?R)?";
    rule += std::string(60, ')');
    // A full match of thirty bytes needs 29 recursions, below the hundred that engine_test.cpp
    // allows, so it is the depth of calls that stops this one. "aaa" needs just two.
    const Outcome got = run_pattern(rule, kThirtyAs);
    EXPECT_FALSE(got.matched);
    EXPECT_EQ(got.status, kPatternCallsTooDeep);
    EXPECT_TRUE(run_pattern(rule, "aaa").matched) << "shallow texts still match";
}

TEST(StatusTexts, EveryReasonHasItsOwnText) {
    // A status added to the engine has to be added here by hand, or its text goes unchecked. The
    // comparison is by content, so two statuses sharing one wording fail.
    const int statuses[] = {kPatternOk, kPatternNestingTooDeep, kPatternStepBudgetSpent,
                            kPatternCallsTooDeep, kPatternTextTooLong, kPatternOutOfMemory};
    for (int a : statuses) {
        for (int b : statuses) {
            if (a != b) {
                EXPECT_STRNE(pattern_status_text(a), pattern_status_text(b));
            }
        }
    }
}

} // namespace
