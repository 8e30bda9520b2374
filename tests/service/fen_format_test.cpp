#include "service/fen_format.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

struct FenRow {
    const char* name;
    int fen;
    const char* yuan;
};

// Test names and failure messages show the row by its name.
void PrintTo(const FenRow& row, std::ostream* os) { *os << row.name; }

// Two decimals always; nothing at or below zero.
const FenRow kFenRows[] = {
    {"zero", 0, "0.00"},
    {"negative", -150, "0.00"},
    {"int_min", INT_MIN, "0.00"},
    {"one_fen", 1, "0.01"},
    {"nine_fen", 9, "0.09"},
    {"ten_fen", 10, "0.10"},
    {"one_yuan", 100, "1.00"},
    {"fen_below_ten", 1205, "12.05"},
    {"fen_above_ten", 1299, "12.99"},
    {"int_max", INT_MAX, "21474836.47"},
};

class FormatFen : public ::testing::TestWithParam<FenRow> {};

TEST_P(FormatFen, GivesYuanWithTwoDecimals) {
    EXPECT_STREQ(format_fen(GetParam().fen).GetString(), GetParam().yuan);
}

INSTANTIATE_TEST_SUITE_P(Amounts, FormatFen, ::testing::ValuesIn(kFenRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct TextRow {
    const char* name;
    const char* text;
    const char* yuan;
};

// Test names and failure messages show the row by its name.
void PrintTo(const TextRow& row, std::ostream* os) { *os << row.name; }

const TextRow kTextRows[] = {
    {"empty", "", "0.00"},
    {"digits", "1234", "12.34"},
    {"stops_at_point", "12.5", "0.12"},
    {"leading_blank", " 99", "0.99"},
    {"leading_tab_and_newline", "\t\n305", "3.05"},
    {"plus_sign", "+250", "2.50"},
    {"negative", "-150", "0.00"},
    {"no_digits", "abc", "0.00"},
    {"sign_only", "-", "0.00"},
    {"blank_after_sign", "- 5", "0.00"},
    {"digits_then_letters", "42fen", "0.42"},
    {"leading_zeros", "000000000000000000000100", "1.00"},
    {"int_max", "2147483647", "21474836.47"},
    // Beyond the int range the nearest int is taken, never a wrapped value.
    {"just_above_int_max", "2147483648", "21474836.47"},
    {"huge", "99999999999999999999999999999999", "21474836.47"},
    {"int_min", "-2147483648", "0.00"},
    {"huge_negative", "-99999999999999999999999999999999", "0.00"},
};

class FormatFenText : public ::testing::TestWithParam<TextRow> {};

TEST_P(FormatFenText, ReadsLikeAtoiWithoutOverflow) {
    EXPECT_STREQ(format_fen_text(CString(GetParam().text)).GetString(), GetParam().yuan);
}

INSTANTIATE_TEST_SUITE_P(Texts, FormatFenText, ::testing::ValuesIn(kTextRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The amount due of the cash entry is read the same way: a text out of range saturates.
TEST(FenValue, SaturatesOutOfRange) {
    EXPECT_EQ(fen_value("1250"), 1250);
    EXPECT_EQ(fen_value(" 12.5"), 12);
    EXPECT_EQ(fen_value("99999999999999999999"), INT_MAX);
    EXPECT_EQ(fen_value("-99999999999999999999"), INT_MIN);
    EXPECT_EQ(fen_value("abc"), 0);
}

} // namespace
