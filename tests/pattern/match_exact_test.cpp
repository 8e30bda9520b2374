// The pattern object and the whole-text match, as the cashier dialogs use them.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

struct Row {
    const char* name;
    std::string pattern;
    std::string text;
    bool matches;
};

// Case names in test output instead of raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Holds no state of its own; it only ties the rows to the test below.
class WholeText : public ::testing::TestWithParam<Row> {};

TEST_P(WholeText, MatchesOnlyTheWholeText) {
    const Row& row = GetParam();
    EXPECT_EQ(code_matches(row.pattern, row.text), row.matches)
        << row.pattern << " / " << printable(row.text);
}

// The digit rules are tried at both ends of their range and just outside it. In the last two rows
// the repeat has to adjust: on "aaab", a* takes three a's and gives one back for the literal a,
// while a*? starts with none and adds one at a time until b fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeText,
    ::testing::Values(
        Row{"CardRuleTakesSixteenDigits", "\\d{16,19}", "1234567890123456", true},
        Row{"CardRuleTakesNineteenDigits", "\\d{16,19}", "1234567890123456789", true},
        Row{"CardRuleRejectsTrailingBlank", "\\d{16,19}", "1234567890123456 ", false},
        Row{"CardRuleRejectsTwentyDigits", "\\d{16,19}", "12345678901234567890", false},
        // The first alternative ends too early, so the next one is tried.
        Row{"LaterAlternativeEndsAtTheEnd", "a|ab", "ab", true},
        Row{"EmptyPatternMatchesEmptyText", "", "", true},
        Row{"EmptyPatternRejectsText", "", "a", false},
        Row{"MatchOfAPrefixIsNoMatch", "abc", "abcd", false},
        Row{"NoSearchInsideTheText", "bc", "abc", false},
        Row{"WalletRule", "^(10|11|12|13|14|15)\\d{16}$", "134567890123456789", true},
        Row{"WalletRuleWrongPrefix", "^(10|11|12|13|14|15)\\d{16}$", "164567890123456789",
            false},
        Row{"WalletRuleTooShort", "^(10|11|12|13|14|15)\\d{16}$", "13456789012345678", false},
        Row{"GreedyRepeatGivesBack", "a*ab", "aaab", true},
        Row{"LazyRepeatTakesMore", "a*?b", "aaab", true}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Empty means without a rule here: never compiled, or compiled from a null pointer whatever the
// length says. A rule that is an empty string is different, as the table above has it match the
// empty text.
TEST(RegexPattern, AnEmptyPatternMatchesNothing) {
    RegexPattern pattern;
    EXPECT_EQ(pattern.match_exact("").size(), 0);
    pattern.compile(nullptr, 5, 0);
    EXPECT_EQ(pattern.match_exact("").size(), 0);
    EXPECT_EQ(pattern.match_exact(nullptr).size(), 0);
}

TEST(RegexPattern, ANullTextCountsAsEmpty) {
    RegexPattern pattern;
    pattern.compile("a*", 2, 0);
    // Four numbers are the smallest successful result: two leading ones and the start and end of
    // group 0. An empty match is thus still told from no match, which has size 0.
    EXPECT_EQ(pattern.match_exact(nullptr).size(), 4);
}

TEST(RegexPattern, ResultHoldsEveryGroupAndMinusOneForThoseThatCapturedNothing) {
    RegexPattern pattern;
    pattern.compile("(a)|(b)", 7, 0);
    const MatchResult result = pattern.match_exact("a");
    const std::vector<int> got(result.data(), result.data() + result.size());
    // Two numbers come before the start and end pairs, the second being the highest group number,
    // 2 here. Group 0 and group 1 both span 0 to 1; group 2 belongs to the branch not taken.
    EXPECT_EQ(got, (std::vector<int>{1, 2, 0, 1, 0, 1, -1, -1}));
}

TEST(RegexPattern, TheLengthBoundsThePattern) {
    RegexPattern pattern;
    pattern.compile("abcX", 3, 0);
    EXPECT_TRUE(pattern.match_exact("abc").size() > 0);
    EXPECT_EQ(pattern.match_exact("abcX").size(), 0);
    const char with_zero[] = {'a', '\0', 'b'};  // no terminator needed, a zero byte is literal
    pattern.compile(with_zero, 3, 0);
    // If the rule ended at the zero byte, "a" would match; if the zero were skipped, "ab" would.
    EXPECT_EQ(pattern.match_exact("a").size(), 0);
    EXPECT_EQ(pattern.match_exact("ab").size(), 0);
}

// The group count must fall from 2 to 0 with the new rule, or the result would carry pairs for
// groups that "c" does not have.
TEST(RegexPattern, ASecondCompileForgetsTheFirstRule) {
    RegexPattern pattern;
    pattern.compile("(a)(b)", 6, 0);
    ASSERT_EQ(pattern.highest_group(), 2);
    pattern.compile("c", 1, 0);
    EXPECT_EQ(pattern.highest_group(), 0);
    EXPECT_EQ(pattern.match_exact("ab").size(), 0);
    const MatchResult result = pattern.match_exact("c");
    ASSERT_EQ(result.size(), 4);
    EXPECT_EQ(result[1], 0);
}

TEST(RegexPattern, ResetEmptiesThePattern) {
    RegexPattern pattern;
    pattern.compile("a", 1, 0);
    pattern.reset();
    EXPECT_EQ(pattern.match_exact("a").size(), 0);
    pattern.compile("b", 1, 0);
    EXPECT_GT(pattern.match_exact("b").size(), 0);
}

// Matches and failures alternate, so anything a failed match left behind would show in the next
// round.
TEST(RegexPattern, OneCompiledPatternServesMatchesInTurn) {
    RegexPattern pattern;
    const std::string rule = "^62\\d{17}$";
    pattern.compile(rule.data(), static_cast<int>(rule.size()), 0);
    for (int round = 0; round < 3; ++round) {
        EXPECT_GT(pattern.match_exact("6212345678901234567").size(), 0);
        EXPECT_EQ(pattern.match_exact("6212345678901234567 ").size(), 0);
    }
}

TEST(RegexPattern, AGroupReportsItsLatestCapture) {
    const Outcome got = run_pattern("(a|b)*", "ab");
    ASSERT_TRUE(got.matched);
    // The first iteration captures 0 to 1, the second replaces it with 1 to 2.
    EXPECT_EQ(got.groups, (std::vector<int>{0, 2, 1, 2}));
}

// Reading starts at the end of the text, yet groups are still reported as start before end,
// counted from the front. On "abab" the rule uses up only the last two bytes and does not reach
// the start, so it is no whole-text match.
TEST(RegexPattern, RightToLeftMatchesFromTheEnd) {
    const Outcome got = run_pattern("(a+)(b)", "aab", kRegexRightToLeft);
    ASSERT_TRUE(got.matched);
    EXPECT_EQ(got.groups, (std::vector<int>{0, 3, 0, 2, 2, 3}));
    EXPECT_FALSE(run_pattern("ab", "abab", kRegexRightToLeft).matched);
}

// An empty result with this status means the text fails the rule; with another status, the rule or
// the match was stopped.
TEST(RegexPattern, StatusIsOkForAnOrdinaryNoMatch) {
    RegexPattern pattern;
    pattern.compile("\\d+", 3, 0);
    int status = -1;
    EXPECT_EQ(pattern.match_exact("12a", &status).size(), 0);
    EXPECT_EQ(status, kPatternOk);
    EXPECT_STREQ(pattern_status_text(status), "ok");
}

// The cashier dialog makes a new pattern object for every rule and code; the objects may reuse
// what earlier ones allocated, but never what they compiled or how they were left.
TEST(RegexPattern, EachNewObjectKnowsOnlyItsOwnRule) {
    {
        // The inner scope destroys this object before the next is made, so what it allocated may
        // be reused. It leaves a failed compile behind, which must not show in the later objects.
        RegexPattern deep;
        const std::string rule = std::string(200, '(') + "a" + std::string(200, ')');
        deep.compile(rule.data(), static_cast<int>(rule.size()), 0);
        ASSERT_EQ(deep.compile_status(), kPatternNestingTooDeep);
    }
    {
        RegexPattern groups;
        // Leaves three groups and a flag behind; the checks on highest_group and flags below would
        // reveal either.
        groups.compile("(a)(b)(c)", 9, kRegexIgnoreCase);
        ASSERT_EQ(groups.highest_group(), 3);
    }
    RegexPattern plain;
    EXPECT_EQ(plain.match_exact("a").size(), 0) << "not compiled: matches nothing";
    EXPECT_EQ(plain.compile_status(), kPatternOk);
    plain.compile("a", 1, 0);
    EXPECT_EQ(plain.compile_status(), kPatternOk);
    EXPECT_EQ(plain.highest_group(), 0);
    EXPECT_EQ(plain.flags(), 0);
    const MatchResult result = plain.match_exact("a");
    ASSERT_EQ(result.size(), 4);
    EXPECT_FALSE(code_matches("a", "A")) << "no ignore case left over";
    // Two objects alive at once each keep their own rule.
    RegexPattern other;
    other.compile("b", 1, 0);
    EXPECT_GT(plain.match_exact("a").size(), 0);
    EXPECT_EQ(plain.match_exact("b").size(), 0);
    EXPECT_GT(other.match_exact("b").size(), 0);
}

// Every code fits its own rule and neither of the others, so a mix-up between threads shows as a
// wrong answer in one direction or the other.
TEST(RegexPattern, ThreadsCompileAndMatchAtTheSameTime) {
    const char* const rules[] = {"^1[0-5]\\d{16}$", "^(\\d{4}[ -]?){3}\\d{4}$", "^M\\d{10}$"};
    const char* const codes[] = {"134567890123456789", "1234 5678 9012 3456", "M0012345678"};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs. The
        // rest is shared by reference and outlives the threads, as they are joined before the test
        // ends.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                for (int r = 0; r < 3; ++r) {
                    for (int c = 0; c < 3; ++c) {
                        const bool want = r == c;
                        // Adding t to both indexes keeps the pairs intact, so r == c still
                        // decides, but lets threads work on different rules at the same moment.
                        if (code_matches(rules[(r + t) % 3], codes[(c + t) % 3]) != want) {
                            ++wrong;
                        }
                    }
                }
            }
        });
    }
    // All threads must be joined before the count is read, and a std::thread destroyed while still
    // joinable ends the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
