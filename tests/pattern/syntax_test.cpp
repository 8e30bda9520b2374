// How patterns are read: every construct, escape, class, quantifier, group, flag and the
// recovery rules that make every byte sequence a pattern.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

// One pattern with texts it must match as a whole and texts it must not. An empty list checks
// nothing in that direction. The name becomes part of the test name, so it must be letters and
// digits and unique within its suite.
struct Row {
    const char* name;
    std::string pattern;
    int flags;
    std::vector<std::string> matching;
    std::vector<std::string> not_matching;
};

// Case names in test output instead of raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class Syntax : public ::testing::TestWithParam<Row> {};

// The pattern is compiled again for each text, so no state passes from one text to the next.
// EXPECT rather than ASSERT lets one run show every text of the row that fails.
TEST_P(Syntax, ReadsAsDocumented) {
    const Row& row = GetParam();
    for (const std::string& text : row.matching) {
        EXPECT_TRUE(code_matches(row.pattern, text, row.flags))
            << printable(row.pattern) << " should match " << printable(text);
    }
    for (const std::string& text : row.not_matching) {
        EXPECT_FALSE(code_matches(row.pattern, text, row.flags))
            << printable(row.pattern) << " should not match " << printable(text);
    }
}

// As many digits as a count of 1000 asks for once it is cut to 100. The row that uses it also
// tries one digit more, which pins the count from both sides.
const std::string kHundredDigits(100, '7');

// Whole-text matching makes the rejected texts tell two readings apart. "a{3,1}" is read as {3,3},
// so "aaa" passes and "aaaa" fails. In "a**" the second star is a literal, so "*" and "aa*" match
// while "aa" lacks the star. "x{2}{3}" is two x followed by the text "{3}", not six x. For
// "\d{2}?" the empty text must fail, which shows that the mark does not make the count optional.
// "a*+a" can match nothing, since the star keeps every "a" and leaves none for the last atom.
INSTANTIATE_TEST_SUITE_P(
    Quantifiers, Syntax,
    ::testing::Values(
        Row{"FixedCount", "\\d{3}", 0, {"123"}, {"12", "1234"}},
        // Only three digits of a count are read: {1000} is {100}.
        Row{"CountReadsThreeDigits", "\\d{1000}", 0, {kHundredDigits}, {kHundredDigits + "7"}},
        Row{"CountWithoutMinimumDropsTheAtom", "ba{,5}", 0, {"b"}, {"ba", "ba{,5}"}},
        Row{"CountThatIsNoNumberDropsTheAtom", "ba{x}", 0, {"b"}, {"ba", "ba{x}"}},
        Row{"CountOfZeroDropsTheAtom", "ba{0}", 0, {"b"}, {"ba"}},
        Row{"MaximumBelowMinimumIsRaised", "a{3,1}", 0, {"aaa"}, {"a", "aaaa"}},
        Row{"CountWithBlanks", "a{ 2 , 3 }", 0, {"aa", "aaa"}, {"a", "aaaa"}},
        Row{"OpenCount", "a{2,}", 0, {"aa", "aaaaa"}, {"a"}},
        Row{"UnclosedCountRunsToTheEnd", "a{2", 0, {"aa"}, {"a{2"}},
        Row{"FixedCountIgnoresLazyMark", "\\d{2}?", 0, {"12"}, {"1", ""}},
        Row{"StarAppliesToOneCharacter", "ab*", 0, {"a", "abbb"}, {"abab"}},
        Row{"QuantifierWithNothingBeforeIsLiteral", "*a", 0, {"*a"}, {"a"}},
        Row{"SecondQuantifierIsLiteral", "a**", 0, {"*", "aa*"}, {"aa"}},
        Row{"RepeatOfARepeatIsLiteral", "x{2}{3}", 0, {"xx{3}"}, {"xxxxxx"}},
        Row{"CloseBraceAloneIsLiteral", "}a", 0, {"}a"}, {"a"}},
        Row{"LazyStar", "a*?b", 0, {"b", "aab"}, {"a"}},
        Row{"PossessiveStarNeverGivesBack", "a*+a", 0, {}, {"a", "aa"}},
        Row{"PossessivePlus", "a++b", 0, {"ab"}, {"b"}}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Many rows turn on where a construct stops. In "(a(?i)b)c" the flag ends with the group, so "aBc"
// passes and "aBC" fails, while in "a(?i)b|c" it reaches the next alternative and "C" passes.
// "(?>ab|a)b" rejects "ab" because the group keeps "ab" and never retries "a". A lookbehind at
// offset 0 has no text before it, so "(?<=ab)c" rejects even "abc". A missing group differs by
// use: the reference "\5" fails, the recursion "(?5)" matches empty, and a condition on it takes
// the no branch.
INSTANTIATE_TEST_SUITE_P(
    GroupsAndRecovery, Syntax,
    ::testing::Values(
        Row{"UnbalancedCloseEndsThePattern", "abc)def", 0, {"abc"}, {"abc)def"}},
        Row{"UnclosedGroupClosedByTheEnd", "(ab", 0, {"ab"}, {"(ab"}},
        Row{"UnclosedBracketClosedByTheEnd", "[ab", 0, {"a", "b"}, {"[", "ab"}},
        Row{"NonCapturing", "(?:ab)+", 0, {"abab"}, {"aba"}},
        Row{"Atomic", "(?>ab|a)b", 0, {"abb"}, {"ab"}},
        Row{"CommentWithoutCloseIsDropped", "ab(?#note", 0, {"ab"}, {"ab(?#note"}},
        Row{"Comment", "a(?#x)b", 0, {"ab"}, {"a(?#x)b"}},
        Row{"InlineFlagsRestOfGroup", "(a(?i)b)c", 0, {"aBc", "abc"}, {"aBC", "Abc"}},
        Row{"InlineFlagsLaterAlternatives", "a(?i)b|c", 0, {"aB", "C"}, {"AB"}},
        Row{"InlineFlagsCleared", "(?i)a(?-i)b", 0, {"Ab"}, {"AB"}},
        Row{"ScopedFlags", "(?i:a)b", 0, {"Ab"}, {"AB"}},
        Row{"ScopedFlagsBeforeAGroup", "(?i(ab))c", 0, {"ABc"}, {"ABC"}},
        Row{"Lookahead", "(?=a)\\w", 0, {"a"}, {"b"}},
        Row{"NegativeLookahead", "(?!a)\\w", 0, {"b"}, {"a"}},
        Row{"Lookbehind", "a(?<=a)b", 0, {"ab"}, {}},
        Row{"LookbehindAtTheStartNeverHolds", "(?<=ab)c", 0, {}, {"abc", "c"}},
        Row{"NegativeLookbehind", "\\w(?<!a)b", 0, {"bb"}, {"ab"}},
        Row{"LookbehindOfAnyLength", "a+(?<=^a+)b", 0, {"aaab"}, {}},
        Row{"NamedGroupForms", "(?<x>a)(?'y'b)(?P<z>c)(?P'w'd)", 0, {"abcd"}, {"abc"}},
        Row{"BackReferenceByNumber", "(a)\\1", 0, {"aa"}, {"ab"}},
        Row{"BackReferenceForms", "(a)\\g1\\k1", 0, {"aaa"}, {"aa"}},
        Row{"BackReferenceByName", "(?<x>a|b)\\k<x>\\k'x'", 0, {"aaa", "bbb"}, {"aba"}},
        Row{"BackReferenceByNameIgnoresCase", "(?<Tag>a)\\k<TAG>", 0, {"aa"}, {"a"}},
        Row{"BackReferenceToNoGroupNeverMatches", "(?<x>a)\\k<y>", 0, {}, {"a", "aa"}},
        Row{"BackReferenceByDigitName", "(a)\\k<1>", 0, {"aa"}, {"a"}},
        Row{"BackReferenceToAGroupNotThereNeverMatches", "(a)\\5", 0, {}, {"a"}},
        Row{"ConditionOnGroupNumber", "(a)?(?(1)b|c)", 0, {"ab", "c"}, {"ac", "b"}},
        Row{"ConditionOnGroupNumberWithBlanks", "(a)?(?( 1 )b|c)", 0, {"ab", "c"}, {"b"}},
        Row{"ConditionOnMissingGroupTakesNo", "(?(1)b|c)", 0, {"c"}, {"b"}},
        Row{"ConditionOnGroupName", "(?<x>a)?(?(x)b|c)", 0, {"ab", "c"}, {"ac"}},
        Row{"ConditionOnLookahead", "(?(?=a)ab|cd)", 0, {"ab", "cd"}, {"ad", "cb"}},
        Row{"ConditionOnTextIsALookahead", "(?(a)ab|cd)", 0, {"ab", "cd"}, {"ad"}},
        Row{"ConditionWithoutNoBranch", "(a)?(?(1)b)", 0, {"ab", ""}, {"a"}},
        Row{"ConditionNoBranchIsAnAlternation", "(?(1)a|b|c)", 0, {"b", "c"}, {"a"}},
        Row{"RecursionIntoThePattern", "a(?R)?b", 0, {"ab", "aaabbb"}, {"aab"}},
        Row{"RecursionIntoAGroup", "(a(?1)?b)", 0, {"aaabbb"}, {"aabbb"}},
        Row{"RecursionByRAndNumber", "(a(?R1)?b)", 0, {"aabb"}, {"aab"}},
        Row{"RecursionByName", "(?<p>a(?R<p>)?b)", 0, {"aabb"}, {"abb"}},
        Row{"RecursionNumberWithBlanks", "(a(? 1)?b)", 0, {"aabb"}, {"aab"}},
        Row{"RecursionIntoNoGroupMatchesEmpty", "(a)(?5)", 0, {"a"}, {"aa"}},
        Row{"RecursionByUnknownNameMatchesEmpty", "a(?R<none>)b", 0, {"ab"}, {"aab"}}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    ClassesAndEscapes, Syntax,
    ::testing::Values(
        Row{"DashThatFormsNoRange", "[a-]", 0, {"a", "-"}, {"b"}},
        Row{"BackwardRangeMatchesNothing", "[z-a]", 0, {}, {"z", "a", "m", "-"}},
        Row{"ClassThenDashIsNoRange", "[\\d-z]", 0, {"5", "-", "z"}, {"m"}},
        Row{"NegatedSet", "[^ab]", 0, {"c"}, {"a", "b", ""}},
        Row{"CloseBracketFirstClosesTheSet", "[]a]", 0, {}, {"]", "a", "a]"}},
        Row{"ClassNameInBracket", "[[:digit:]x]", 0, {"7", "x"}, {"y"}},
        Row{"ClassNameOnItsOwn", "[:digit:]", 0, {"7"}, {":", "d"}},
        Row{"NegatedClassName", "[:^digit:]", 0, {"a"}, {"5"}},
        Row{"NegatedClassNameInBracket", "[[:^alpha:]]", 0, {"1"}, {"a"}},
        // An unknown name is read as an inner bracket of ":", "f" and "o".
        Row{"UnknownClassNameIsABracket", "[[:foo:]]", 0, {":", "f", "o"}, {"[", "x", "]"}},
        Row{"EscapesInsideBrackets", "[\\]\\-\\\\]", 0, {"]", "-", "\\"}, {"a"}},
        Row{"MeaninglessEscapeInBracketIsTheLetter", "[\\B\\A]", 0, {"B", "A"}, {"\\"}},
        Row{"BackslashDigitInBracketIsItself", "[\\1]", 0, {"\\", "1"}, {"2"}},
        Row{"BackspaceInBracket", "[\\b]", 0, {"\b"}, {"b"}},
        Row{"GlobalAnchorSkippedInBracket", "[a\\G]", 0, {"a"}, {"G", "\\"}},
        Row{"SpecialsAreLiteralInBrackets", "[.*+?(){}|$]", 0, {".", "*", "(", "}", "$"}, {"a"}},
        Row{"CaseInsensitiveRange", "(?i)[A-C]", 0, {"b", "B"}, {"d"}},
        Row{"CaseInsensitiveLiteral", "(?i)abc", 0, {"ABC", "aBc"}, {"abd"}},
        Row{"CaseInsensitiveNegatedSet", "(?i)[^a]", 0, {"b"}, {"a", "A"}},
        Row{"HighBytesAreLiteral", "\xd6\xd0~", 0, {"\xd6\xd0~"}, {"\xd6~"}},
        Row{"HighByteRange", "[\\x80-\\xff]", 0, {"\x80", "\xff"}, {"a", "\x7f"}},
        // The range ends compare as signed bytes: 0 and -1.
        Row{"WholeByteRangeMatchesNothing", "[\\x00-\\xff]", 0, {}, {"a", "\xff"}},
        Row{"HexEscapes", "\\x41\\x4a\\x{42}\\u0043\\u{44}", 0, {"AJBCD"}, {}},
        Row{"HexEscapeKeepsTheLowByte", "\\x{4142}\\u1234", 0, {"B4"}, {}},
        Row{"HexEscapeWithoutDigitsIsTheLetter", "\\x\\u", 0, {"xu"}, {}},
        Row{"ControlEscapes", "\\a\\e\\f\\n\\r\\t\\v", 0, {"\a\x1b\f\n\r\t\v"}, {}},
        Row{"UnknownEscapeIsTheLetter", "\\q\\y", 0, {"qy"}, {"\\q\\y"}},
        Row{"EscapedMetacharacters", "\\.\\*\\(", 0, {".*("}, {"a*("}},
        Row{"BackslashAtTheEnd", "a\\", 0, {"a\\"}, {"a"}},
        Row{"Quoted", "\\Qa.b\\E", 0, {"a.b"}, {"axb"}},
        Row{"QuotedToTheEnd", "\\Q(a", 0, {"(a"}, {"a"}},
        Row{"QuotedUpperCase", "\\Uab\\E", 0, {"AB"}, {"ab"}},
        Row{"QuotedLowerCase", "\\LAB\\Ec", 0, {"abc"}, {"ABc"}},
        // While quoting only "\E" is special, so a later "\L" stands for itself.
        Row{"EscapesInsideQuotingAreLiteral", "\\Ua\\Lb", 0, {"A\\LB"}, {"AB", "Ab"}},
        Row{"DotSkipsLineFeed", "a.b", 0, {"axb"}, {"a\nb"}},
        Row{"SingleLineDot", "(?s)a.b", 0, {"a\nb"}, {}},
        Row{"SingleLineByFlag", "a.b", kRegexSingleLine, {"a\nb"}, {}},
        Row{"WordAndSpaceClasses", "\\w\\W\\s\\S\\d\\D", 0, {"a- x1b"}, {"a-  1b"}},
        Row{"ExtendedSkipsBlanksAndComments", "a b # note\n c", kRegexExtended, {"abc"},
            {"a b c"}},
        Row{"ExtendedOnlyFromCompile", "(?x)a b", 0, {"a b"}, {"ab"}}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A match must cover the whole text, so an anchor is tested in mid-text by consuming what follows
// it: "a$\n" on "a" plus a line feed asks whether "$" holds at offset 1. Without multi-line it
// does not, while "\Z" does hold there. In "a-b" the spot between "-" and "b" is a word boundary,
// so the "\B" there makes the match fail. "\G" restricts a match only when the global flag is set,
// by argument or inline, and then holds at the start of the text.
INSTANTIATE_TEST_SUITE_P(
    Anchors, Syntax,
    ::testing::Values(
        Row{"TextStartAndEnd", "^ab$", 0, {"ab"}, {}},
        Row{"DollarNotBeforeAFinalLineFeed", "a$\\n", 0, {}, {"a\n"}},
        Row{"BigZBeforeAFinalLineFeed", "a\\Z\\n", 0, {"a\n"}, {}},
        Row{"BigZBeforeAFinalCrLf", "a\\Z\\r\\n", 0, {"a\r\n"}, {}},
        Row{"SmallZOnlyAtTheEnd", "a\\z\\n", 0, {}, {"a\n"}},
        Row{"MultiLineDollarBeforeLineFeed", "(?m)a$\\n^b", 0, {"a\nb"}, {}},
        Row{"MultiLineBetweenCrAndLfIsNoLineEnd", "(?m)a\\r$\\n", 0, {}, {"a\r\n"}},
        Row{"MultiLineStartAfterCr", "(?m)a\\r^b", 0, {"a\rb"}, {}},
        Row{"WordBoundaries", "\\ba\\b-\\Bb", 0, {}, {"a-b"}},
        Row{"WordBoundaryAtBothEnds", "\\bab\\b", 0, {"ab"}, {}},
        Row{"NoWordBoundaryInsideAWord", "a\\Bb", 0, {"ab"}, {}},
        Row{"GlobalAnchorWithoutFlagMatchesAnywhere", "a\\Gb", 0, {"ab"}, {}},
        Row{"GlobalAnchorWithFlagHoldsAtTheStart", "\\Ga", kRegexGlobal, {"a"}, {}},
        Row{"GlobalAnchorWithFlagElsewhereFails", "a\\Gb", kRegexGlobal, {}, {"ab"}},
        Row{"GlobalAnchorByInlineFlag", "(?g)a\\Gb", 0, {}, {"ab"}}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Each character of the two lists is matched on its own, so one wrong character shows up by
// itself.
TEST(ClassNames, EachNameSelectsItsTest) {
    struct Name {
        const char* name;
        const char* passes;
        const char* fails;
    };
    // The lists favour the edges of each class: print takes the blank that graph refuses, and both
    // refuse 0x7f. They are zero-terminated, so byte 0 cannot be listed.
    const Name names[] = {
        {"alnum", "aZ5", "-_ "}, {"alpha", "aZ", "5_"},      {"ascii", "a\x7f\x01", "\x80"},
        {"cntrl", "\x01\x1f\x7f", "a "}, {"digit", "09", "a"}, {"graph", "a!~", " \x7f"},
        {"lower", "az", "A5"},   {"print", "a ~", "\x1f\x7f"}, {"punct", "!-~", "a5 "},
        {"space", " \t\n\v\f\r", "a"}, {"upper", "AZ", "a5"}, {"xdigit", "09afAF", "gG"},
        {"blank", " \t", "\n"},
    };
    for (const Name& name : names) {
        // Gives "[[:digit:]]" for digit: the outer brackets form the set and the inner part names
        // the class.
        const std::string pattern = std::string("[[:") + name.name + ":]]";
        for (const char* c = name.passes; *c; ++c) {
            // The character is reported as a number because control characters would not be
            // readable in the output.
            EXPECT_TRUE(code_matches(pattern, std::string(1, *c))) << pattern << " " << int(*c);
        }
        for (const char* c = name.fails; *c; ++c) {
            EXPECT_FALSE(code_matches(pattern, std::string(1, *c))) << pattern << " " << int(*c);
        }
        EXPECT_FALSE(code_matches(pattern, "\xe4")) << pattern << ": high bytes pass no test";
    }
}

// The groups list holds start and end pairs from group 0 on. "(\d+)" comes second in the pattern
// but gets number 1 with 5 to 7, and Year follows as number 2 with 0 to 4.
TEST(GroupNumbers, UnnamedGroupsComeFirstThenNamedOnes) {
    const Outcome got = run_pattern("(?<Year>\\d+)-(\\d+)", "2024-05");
    ASSERT_TRUE(got.matched);
    EXPECT_EQ(got.highest, 2);
    EXPECT_EQ(got.groups, (std::vector<int>{0, 7, 5, 7, 0, 4}));
}

// With separate numbers the highest group would be 2. Here the second branch fills the one shared
// group, so group 1 spans 0 to 1.
TEST(GroupNumbers, NamesEqualButForCaseShareANumber) {
    const Outcome got = run_pattern("(?<n>a)|(?<N>b)", "b");
    ASSERT_TRUE(got.matched);
    EXPECT_EQ(got.highest, 1);
    EXPECT_EQ(got.groups, (std::vector<int>{0, 1, 0, 1}));
}

// The named group claims number 2, which leaves 1 for "(b)" although it opens later: group 1 is 1
// to 2 and group 2 is 0 to 1.
TEST(GroupNumbers, ADigitNameIsTheNumber) {
    const Outcome got = run_pattern("(?<2>a)(b)", "ab");
    ASSERT_TRUE(got.matched);
    EXPECT_EQ(got.highest, 2);
    EXPECT_EQ(got.groups, (std::vector<int>{0, 2, 1, 2, 0, 1}));
}

// Numbering by closing order would put the outer group last; it is group 1 with 0 to 2, ahead of
// "a" at 0 to 1 and "b" at 1 to 2.
TEST(GroupNumbers, GroupsAreNumberedByTheirOpening) {
    const Outcome got = run_pattern("((a)(b))", "ab");
    ASSERT_TRUE(got.matched);
    EXPECT_EQ(got.groups, (std::vector<int>{0, 2, 0, 2, 0, 1, 1, 2}));
}

// When the reference is reached the match so far is "ab", so it consumes the second "ab" of the
// text.
TEST(GroupNumbers, ABackReferenceWithoutDigitsIsTheMatchSoFar) {
    EXPECT_TRUE(code_matches("ab\\0", "abab"));
    EXPECT_TRUE(code_matches("ab\\k", "abab"));
}

// What the matches return is ignored on purpose: the test asks only for an ok status and for each
// call to come back.
TEST(Syntax, EveryByteSequenceCompiles) {
    // Broken and unusual constructs still yield a tree; none of them may crash or hang.
    const char* const broken[] = {
        "(", ")", "[", "]", "{", "}", "(?", "(?<", "(?(", "(?R", "(?P", "\\", "\\k<", "\\x{",
        "[[:", "[:^", "(?(?=", "a{", "a{1,", "(?#", "\\Q", "(?i", "(?-", "((((", "[[[[", "|||",
        "(?<=", "(?'", "(?R<", "(?1", "\\g'", "[a-", "[^", "(?(1", "(?(x)", "**", "+?+",
    };
    for (const char* text : broken) {
        RegexPattern pattern;
        pattern.compile(text, static_cast<int>(std::string(text).size()), 0);
        EXPECT_EQ(pattern.compile_status(), kPatternOk) << text;
        // The empty text is tried as well, since there the start and the end of the text coincide.
        pattern.match_exact("a");
        pattern.match_exact("");
    }
}

} // namespace
