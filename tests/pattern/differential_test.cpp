// Thousands of generated patterns and texts, matched as a whole by this engine and by PCRE2,
// restricted to the constructs where the two are meant to agree (see pattern_generator.h):
// match and no match must agree everywhere, and the groups wherever no quantified part can
// match empty.

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pattern_generator.h"
#include "pcre_reference.h"
#include "test_support.h"

namespace {

// Whole-text, "$" only at the very end as here, and without two PCRE2 10.42 start-up
// optimisations that drop matches: auto-possessification ("b*(?>|a)ba+" misses "ba") and the
// start-of-match check ("(?=c)b?c" misses "c").
constexpr unsigned kPcreOptions =
    PCRE2_DOLLAR_ENDONLY | PCRE2_NO_AUTO_POSSESS | PCRE2_NO_START_OPTIMIZE;

// Every text of up to longest bytes over the alphabet, the empty one included.
std::vector<std::string> all_texts(const std::string& alphabet, int longest) {
    std::vector<std::string> texts{""};
    size_t from = 0;
    for (int length = 1; length <= longest; ++length) {
        const size_t to = texts.size();
        for (size_t i = from; i < to; ++i) {
            for (char c : alphabet) {
                texts.push_back(texts[i] + c);
            }
        }
        from = to;
    }
    return texts;
}

struct Mode {
    const char* name;
    PatternGenerator::Options options;
    const char* alphabet;
    int longest;  // texts of up to this many bytes
    int patterns;
    unsigned seed;
};

// Case names in test output instead of raw bytes.
void PrintTo(const Mode& row, std::ostream* out) { *out << row.name; }

class Differential : public ::testing::TestWithParam<Mode> {};

TEST_P(Differential, AgreesWithPcre2) {
    const Mode& mode = GetParam();
    const std::vector<std::string> texts = all_texts(mode.alphabet, mode.longest);
    PatternGenerator generator(mode.seed, mode.options);
    int cases = 0;
    int matches = 0;
    int failures = 0;
    for (int n = 0; n < mode.patterns && failures < 10; ++n) {
        const GeneratedPattern pattern = generator.next();
        RegexPattern ours;
        ours.compile(pattern.text.data(), static_cast<int>(pattern.text.size()), 0);
        for (const std::string& text : texts) {
            ++cases;
            const Outcome got = run_compiled(ours, text);
            const PcreOutcome want = pcre_match(pattern.text, text, kPcreOptions);
            ASSERT_TRUE(want.compiled) << pattern.text;
            ASSERT_EQ(got.status, kPatternOk) << pattern.text << " / " << text;
            if (got.matched != want.matched) {
                ADD_FAILURE() << "pattern " << pattern.text << " text \"" << text
                              << "\": here " << got.matched << ", PCRE2 " << want.matched;
                ++failures;
                continue;
            }
            if (!got.matched) {
                continue;
            }
            ++matches;
            if (!pattern.captures_comparable) {
                continue;
            }
            const std::vector<long> groups(got.groups.begin(), got.groups.end());
            if (groups != want.groups) {
                ADD_FAILURE() << "pattern " << pattern.text << " text \"" << text
                              << "\": groups differ";
                ++failures;
            }
        }
    }
    // The generator must reach both outcomes often enough to mean something.
    EXPECT_GT(cases, 150000);
    EXPECT_GT(matches, cases / 50);
}

INSTANTIATE_TEST_SUITE_P(
    Generated, Differential,
    ::testing::Values(Mode{"Plain", {false, false}, "abc", 4, 1500, 1},
                      Mode{"BackReferences", {true, false}, "abc", 4, 1500, 2},
                      Mode{"IgnoreCase", {true, true}, "aBc", 4, 1500, 3},
                      // Repeats whose iterations reach one end in several ways need longer
                      // texts to tell a way skipped too early.
                      Mode{"OverlappingRepeats", {false, false, true}, "abc", 6, 600, 4},
                      Mode{"OverlappingRepeatsWithReferences", {true, false, true}, "abc", 6,
                           300, 5}),
    [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

} // namespace
