// The match elements and their backtracking order, seen through whole-text matches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct Row {
    const char* name;
    std::string pattern;
    std::string text;
    bool matches;
    std::vector<int> groups;  // start, end of groups 0 to G when it matches (empty: not checked)
};

// Case names in test output instead of raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class Engine : public ::testing::TestWithParam<Row> {};

TEST_P(Engine, MatchesInBacktrackingOrder) {
    const Row& row = GetParam();
    const Outcome got = run_pattern(row.pattern, row.text);
    EXPECT_EQ(got.status, kPatternOk);
    ASSERT_EQ(got.matched, row.matches) << row.pattern << " / " << printable(row.text);
    if (row.matches && !row.groups.empty()) {
        EXPECT_EQ(got.groups, row.groups) << row.pattern << " / " << printable(row.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Engine,
    ::testing::Values(
        // An iteration that consumes nothing ends a repeat, so this does not loop.
        Row{"StarOfStarEnds", "(a*)*", "aaa", true, {0, 3, 0, 3}},
        Row{"AtomicKeepsEverything", "(?>a+)a", "aaa", false, {}},
        Row{"PossessiveKeepsEverything", "a++a", "aaa", false, {}},
        Row{"LazyAddsOnePerBacktrack", "a+?b", "aaab", true, {}},
        Row{"BackReference", "(a)\\1", "aa", true, {0, 2, 0, 1}},
        Row{"BackReferenceBeforeItsGroup", "\\1(a)", "aa", false, {}},
        Row{"BackReferenceBeforeItsGroupOneByte", "\\1(a)", "a", false, {}},
        Row{"BackReferenceIgnoringCase", "(?i)(a)\\1", "aA", true, {}},
        Row{"BackReferenceToAnEmptyCapture", "(a?)\\1b", "b", true, {0, 1, 0, 0}},
        Row{"ConditionWithoutGroupTakesNo", "(?(1)b|c)", "c", true, {}},
        Row{"ConditionTakesYes", "(a)?(?(1)b|c)", "ab", true, {0, 2, 0, 1}},
        Row{"ConditionTakesNo", "(a)?(?(1)b|c)", "c", true, {0, 1, -1, -1}},
        Row{"ConditionBranchBacktracks", "(?(?=a)(a|ab)|c)b", "abb", true, {0, 3, 0, 2}},
        Row{"NothingStandsBeforeTheFirstByte", "(?<=ab)c", "abc", false, {}},
        Row{"LookbehindInside", "a(?<=a)b", "ab", true, {}},
        Row{"RecursionIntoAGroup", "(a(?1)?b)", "aaabbb", true, {0, 6, 0, 6}},
        Row{"RecursionIntoNoGroup", "(a)(?5)", "a", true, {0, 1, 0, 1}},
        Row{"SpaceLeftToRightLeavesOutFormFeed", "\\s", "\f", false, {}},
        Row{"SpaceInALookbehindTakesFormFeed", "\\f(?<=\\s)", "\f", true, {}},
        Row{"SpaceInALookbehindTakesVerticalTab", "\\v(?<=[\\s])", "\v", true, {}},
        Row{"HighByteRange", "[\\x80-\\xff]", "\x80", true, {}},
        Row{"WholeByteRangeMatchesNothing", "[\\x00-\\xff]", "a", false, {}},
        Row{"DollarNotBeforeAFinalLineFeed", "a$\\n", "a\n", false, {}},
        Row{"BigZBeforeAFinalLineFeed", "a\\Z\\n", "a\n", true, {}},
        // Backtracking order decides the groups.
        Row{"GreedyTakesAll", "(a*)(a*)", "aaa", true, {0, 3, 0, 3, 3, 3}},
        Row{"LazyTakesNone", "(a*?)(a*)", "aaa", true, {0, 3, 0, 0, 0, 3}},
        Row{"AlternativesInOrder", "(a|ab)(b?)", "ab", true, {0, 2, 0, 1, 1, 2}},
        Row{"GreedyGivesBackOneAtATime", "(a+)(a{2})", "aaaa", true, {0, 4, 0, 2, 2, 4}},
        Row{"LazyCountedRepeat", "(a{1,3}?)(a*)", "aaa", true, {0, 3, 0, 1, 1, 3}},
        Row{"RepeatedGroupKeepsTheLastIteration", "(?:(a)|b)*", "ab", true, {0, 2, 0, 1}},
        Row{"PositiveLookaheadKeepsItsCaptures", "(?=(a))a", "a", true, {0, 1, 0, 1}},
        Row{"NegativeLookaheadDropsItsCaptures", "(?!(b))a", "a", true, {0, 1, -1, -1}},
        Row{"AtomicKeepsItsCaptures", "(?>(a+))b", "aab", true, {0, 3, 0, 2}},
        Row{"FailedBranchDropsItsCaptures", "(?:(a)x|ab)", "ab", true, {0, 2, -1, -1}},
        Row{"FixedRepeatBacktracksAmongIterations", "(a|ab){2}c", "abac", true,
            {0, 4, 2, 3}},
        Row{"LookbehindCapturesReadBackwards", "aa(?<=\\1(a))", "aa", true, {0, 2, 1, 2}},
        Row{"GroupStillOpenReferencesTheTextSoFar", "(a\\1)", "aa", true, {0, 2, 0, 2}},
        // An iteration that consumes nothing gets one more chance to consume something.
        Row{"EmptyIterationRetried", "(?:|a)*", "aa", true, {}},
        Row{"GreedyOverOverlappingAlternatives", "(a|aa)*b", "aaab", true, {0, 4, 2, 3}},
        // Every way of every iteration is tried, also where an earlier way ended at the same
        // position, and zero added iterations is a way too.
        Row{"RepeatReachesTheEndAnotherWay", "(?:a|ab|b){0,3}", "ababa", true, {0, 5}},
        Row{"RepeatOfAlternativesUpToFour", "^(a|ab|b){1,4}c$", "aababac", true,
            {0, 7, 5, 6}},
        Row{"RepeatOfAlternativesTooFew", "^(a|ab|b){1,3}c$", "aababac", false, {}},
        Row{"UnboundedRepeatTakesTheLongerAlternativeLater", "(a|ab)*c", "ababac", true,
            {0, 6, 4, 5}},
        Row{"LazyRepeatOfAlternatives", "(a|ab|b)*?c", "abbabc", true, {0, 6, 4, 5}},
        Row{"RepeatFallingBackToEmptyOffersZeroIterations", "(?:a?)*a", "a", true, {0, 1}},
        // Where a back-reference reads the groups, a way that arrives where another did is
        // still tried: the groups it leaves may differ.
        Row{"ReferenceReadsTheGroupsOfALaterWay", "(?:ab|a(b))*c\\1", "abcb", true,
            {0, 4, 1, 2}},
        // Ways of the whole pattern that end at the start are followed by its other ways.
        Row{"EmptyAlternativesBeforeTheOneThatMatches", "|||a", "a", true, {0, 1}},
        Row{"EmptyWaysBeforeTheOneThatMatches", "(?:|)(?:|)|a", "a", true, {0, 1}}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Past the end of the text (before its start, reading backwards) there is no byte, and a
// missing byte is in no class, not even a negated one: otherwise "." would step past the end
// and ".*" run on through two billion iterations.
INSTANTIATE_TEST_SUITE_P(
    MissingByte, Engine,
    ::testing::Values(
        Row{"DotStarStopsAtTheEnd", "62.*", "62abc", true, {0, 5}},
        Row{"NegatedSetStarStopsAtTheEnd", "\\D*", "ab", true, {0, 2}},
        Row{"NegatedSetNeedsAByte", "a[^b]", "a", false, {}},
        Row{"NegatedClassNameNeedsAByte", "a[[:^digit:]]", "a", false, {}},
        Row{"LookaheadForAnyByteFailsAtTheEnd", "a(?=.)", "a", false, {}},
        Row{"NegativeLookaheadForAnyByteHoldsAtTheEnd", "a(?!.)", "a", true, {}},
        Row{"LookbehindForAnyByteFailsAtTheStart", "(?<=.)a", "a", false, {}},
        Row{"NegativeLookbehindHoldsAtTheStart", "(?<!.)a", "a", true, {}}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(MissingByte, DotStarTakesAStepPerByte) {
    const Outcome got = run_pattern("^62.*$", "62" + std::string(30, 'x'));
    EXPECT_TRUE(got.matched);
    EXPECT_LT(got.steps, 100);
}

TEST(Recursion, AtMostOneHundredRecursionsAreUnderWay) {
    // The outer group is entered without a recursion; each inner level is one.
    const std::string allowed = std::string(101, 'a') + std::string(101, 'b');
    const std::string too_deep = std::string(102, 'a') + std::string(102, 'b');
    EXPECT_TRUE(run_pattern("(a(?1)?b)", allowed).matched);
    const Outcome got = run_pattern("(a(?1)?b)", too_deep);
    EXPECT_FALSE(got.matched);
    EXPECT_EQ(got.status, kPatternOk);
}

TEST(Recursion, WholePatternRecursion) {
    EXPECT_TRUE(code_matches("\\((?:[^()]|(?R))*\\)", "(a(b)(c(d)))"));
    EXPECT_FALSE(code_matches("\\((?:[^()]|(?R))*\\)", "(a(b)(c(d))"));
}

TEST(LongTexts, RepeatsRunOnStacksNotNestedCalls) {
    // Thousands of iterations must neither nest calls nor reach a cap.
    const std::string text(20000, 'a');
    for (const char* pattern : {"a*", "(a|b)*", "(?:a|b)+?", "(?:aa)*", "(a)*+", "[ab]+"}) {
        const Outcome got = run_pattern(pattern, text);
        EXPECT_TRUE(got.matched) << pattern;
        EXPECT_EQ(got.status, kPatternOk) << pattern;
    }
}

// Repeats of a one-byte test run as byte loops; the same repeat of that test inside a group
// runs the general iteration rules, and both must give the same outcome.
TEST(OneByteRepeats, AgreeWithTheGeneralRules) {
    const char* const atoms[] = {"a", "[ab]", "\\w", "\\d", "[^b]", "(?i)a"};
    const char* const quantifiers[] = {"*", "+", "?", "{2}", "{1,3}", "{2,}", "*?", "+?",
                                       "??", "{1,3}?", "*+", "{0,2}+", "++"};
    const char* const tails[] = {"", "a", "b", "ab", "a?b", "\\b"};
    std::vector<std::string> texts{""};
    for (int length = 1; length <= 4; ++length) {
        const size_t count = texts.size();
        for (size_t i = 0; i < count; ++i) {
            if (static_cast<int>(texts[i].size()) == length - 1) {
                for (char c : std::string("aB1b")) {
                    texts.push_back(texts[i] + c);
                }
            }
        }
    }
    for (const char* atom : atoms) {
        const std::string a(atom);
        const bool flagged = a.rfind("(?i)", 0) == 0;
        const std::string prefix = flagged ? "(?i)" : "";
        const std::string bare = flagged ? a.substr(4) : a;
        for (const char* quantifier : quantifiers) {
            for (const char* tail : tails) {
                const std::string fast = prefix + bare + quantifier + tail;
                const std::string general = prefix + "(" + bare + ")" + quantifier + tail;
                for (const std::string& text : texts) {
                    EXPECT_EQ(code_matches(fast, text), code_matches(general, text))
                        << fast << " / " << text;
                }
            }
        }
    }
}

} // namespace
