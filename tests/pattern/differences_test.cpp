// Where this engine deliberately differs from PCRE2: each row gives the result this engine
// must give and, to keep the table honest, what PCRE2 does with the same pattern and text
// (whole-text matching, PCRE2's default options otherwise).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcre_reference.h"
#include "test_support.h"

namespace {

enum Pcre { kPcreMatches, kPcreNoMatch, kPcreRejectsPattern, kPcreOtherGroups };

struct Difference {
    const char* name;
    std::string pattern;
    std::string text;
    bool matches;              // this engine's result
    std::vector<int> groups;   // this engine's groups, where they are the difference
    Pcre pcre;
};

// Case names in test output instead of raw bytes.
void PrintTo(const Difference& row, std::ostream* out) { *out << row.name; }

class Differences : public ::testing::TestWithParam<Difference> {};

TEST_P(Differences, GiveThisEnginesResult) {
    const Difference& row = GetParam();
    const Outcome got = run_pattern(row.pattern, row.text);
    EXPECT_EQ(got.status, kPatternOk);
    ASSERT_EQ(got.matched, row.matches) << row.pattern << " / " << printable(row.text);
    if (!row.groups.empty()) {
        EXPECT_EQ(got.groups, row.groups);
    }
    const PcreOutcome pcre = pcre_match(row.pattern, row.text, 0);
    switch (row.pcre) {
    case kPcreMatches:
        EXPECT_TRUE(pcre.compiled && pcre.matched);
        break;
    case kPcreNoMatch:
        EXPECT_TRUE(pcre.compiled && !pcre.matched);
        break;
    case kPcreRejectsPattern:
        EXPECT_FALSE(pcre.compiled);
        break;
    case kPcreOtherGroups:
        ASSERT_TRUE(pcre.compiled && pcre.matched);
        EXPECT_NE(std::vector<long>(got.groups.begin(), got.groups.end()), pcre.groups);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Differences,
    ::testing::Values(
        // Anchors and classes.
        Difference{"DollarNotBeforeAFinalLineFeed", "a$\\n", "a\n", false, {}, kPcreMatches},
        Difference{"BigZAlsoBeforeAFinalCrLf", "a\\Z\\r\\n", "a\r\n", true, {}, kPcreNoMatch},
        Difference{"SpaceLeavesOutFormFeed", "\\s", "\f", false, {}, kPcreMatches},
        Difference{"SpaceLeavesOutVerticalTab", "\\s", "\v", false, {}, kPcreMatches},
        Difference{"RangesCompareSignedBytes", "[\\x00-\\xff]", "a", false, {}, kPcreMatches},
        Difference{"CloseBracketFirstClosesTheSet", "[]a]", "]", false, {}, kPcreMatches},
        Difference{"ClassNamesIgnoreTheCaseFlag", "(?i)[[:upper:]]", "a", false, {},
                   kPcreMatches},
        // Quantifiers.
        Difference{"CountWithoutMinimumDropsTheAtom", "ba{,5}", "b", true, {}, kPcreNoMatch},
        Difference{"CountThatIsNoNumberDropsTheAtom", "ba{x}", "b", true, {}, kPcreNoMatch},
        Difference{"UnclosedCountIsACount", "a{2", "aa", true, {}, kPcreNoMatch},
        Difference{"CountReadsThreeDigits", "a{1000}", std::string(100, 'a'), true, {},
                   kPcreNoMatch},
        Difference{"MaximumBelowMinimumIsRaised", "a{3,1}", "aaa", true, {},
                   kPcreRejectsPattern},
        Difference{"RepeatOfARepeatIsLiteral", "x{2}{3}", "xx{3}", true, {},
                   kPcreRejectsPattern},
        Difference{"SecondQuantifierIsLiteral", "a**", "a*", true, {}, kPcreRejectsPattern},
        Difference{"LeadingQuantifierIsLiteral", "*a", "*a", true, {}, kPcreRejectsPattern},
        // Escapes.
        Difference{"UnknownEscapeIsTheLetter", "\\q", "q", true, {}, kPcreRejectsPattern},
        Difference{"HexWithoutDigitsIsTheLetter", "\\x", "x", true, {}, kPcreNoMatch},
        Difference{"WideHexKeepsTheLowByte", "\\x{141}", "A", true, {}, kPcreRejectsPattern},
        Difference{"ShortUnicodeEscape", "\\u0041", "A", true, {}, kPcreRejectsPattern},
        Difference{"BackslashZeroIsTheMatchSoFar", "a\\0", "aa", true, {}, kPcreNoMatch},
        Difference{"GWithBracesIsNoGroupReference", "(a)b\\g{1}", "aba", false, {},
                   kPcreMatches},
        // Groups, references and recursion.
        Difference{"ReferenceToAnOpenGroupIsTheTextSoFar", "(a\\1)", "aa", true, {},
                   kPcreNoMatch},
        Difference{"ConditionOnAnOpenGroupHolds", "(a(?(1)b|c))", "ab", true, {},
                   kPcreNoMatch},
        Difference{"ConditionWithThreeBranches", "(?(1)a|b|c)", "c", true, {},
                   kPcreRejectsPattern},
        Difference{"NamesEqualButForCaseShareANumber", "(?<n>a)|(?<N>b)", "b", true,
                   {0, 1, 0, 1}, kPcreOtherGroups},
        Difference{"RecursionKeepsItsCaptures", "(a|b)(?1)", "ab", true, {0, 2, 1, 2},
                   kPcreOtherGroups},
        Difference{"NoRelativeRecursion", "(a)(?-1)", "aa", false, {}, kPcreMatches},
        Difference{"NoBranchReset", "(?|(a)|(b))\\1", "bb", false, {}, kPcreMatches},
        Difference{"NoPythonReference", "(?P<n>a)(?P=n)", "aa", false, {}, kPcreMatches},
        Difference{"LookbehindOfAnyLength", "a+(?<=a+)b", "aab", true, {},
                   kPcreRejectsPattern},
        // An added iteration that falls back to consuming nothing is not taken: the repeat
        // offers one iteration fewer, so the group keeps no empty capture.
        Difference{"OptionalGroupFallingBackToEmpty", "(a?)?a", "a", true, {0, 1, -1, -1},
                   kPcreOtherGroups},
        // An added iteration that consumes nothing is first asked for a way that does; a
        // possessive repeat keeps that way.
        Difference{"PossessiveRepeatKeepsAWayThatConsumes", "(?:|a)?+a", "a", false, {},
                   kPcreMatches},
        Difference{"PossessiveRepeatKeepsAWayThatConsumesToo", "(?:|a)?+a", "aa", true, {},
                   kPcreNoMatch}),
    [](const ::testing::TestParamInfo<Difference>& info) {
        return std::string(info.param.name);
    });

} // namespace
