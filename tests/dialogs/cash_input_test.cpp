// The cash entry's keypad rules as key sequences: what the input reads afterwards and the
// amount in fen it stands for.

#include <gtest/gtest.h>

#include "dialogs/cash_input.h"
#include "platform/ui/ui.h"

namespace {

using namespace platform::ui;

// A key sequence typed into an empty entry. text is what the entry then reads and fen its amount
// at 100 to the yuan, so "12.5" stands for 1250. name becomes the test's suffix, so it must be
// unique and hold only letters, digits and underscores.
struct KeypadCase {
    const char* name;
    std::vector<int> keys;
    const char* text;
    long long fen;
};

class CashInputTest : public ::testing::TestWithParam<KeypadCase> {};

TEST_P(CashInputTest, FollowsTheKeypadRules) {
    CashInput input;
    for (int vk : GetParam().keys) {
        // A key that changes nothing must still be consumed: the second point in
        // "second_point_refused" leaves "3." as it is, yet apply_key has to return true.
        EXPECT_TRUE(input.apply_key(vk)) << vk;
    }
    EXPECT_EQ(input.text(), GetParam().text);
    EXPECT_EQ(input.received_fen(), GetParam().fen);
}

// Relies on the keypad codes for 0 to 9 being consecutive; digit must stay in that range.
constexpr int N(int digit) {
    return VK_NUMPAD0 + digit;
}

// A point is taken after six digits but not after seven, so the longest entry here is "123456.78".
INSTANTIATE_TEST_SUITE_P(
    Sequences, CashInputTest,
    ::testing::Values(
        KeypadCase{"digits", {N(1), N(2)}, "12", 1200},
        KeypadCase{"one_decimal_is_tenths", {N(1), N(2), VK_DECIMAL, N(5)}, "12.5", 1250},
        KeypadCase{"two_decimals", {N(9), VK_DECIMAL, N(0), N(5)}, "9.05", 905},
        KeypadCase{"leading_zero_ignored", {N(0), N(0), N(7)}, "7", 700},
        KeypadCase{"point_first_gives_zero_point", {VK_DECIMAL, N(5)}, "0.5", 50},
        KeypadCase{"second_point_refused", {N(3), VK_DECIMAL, VK_DECIMAL, N(1)}, "3.1", 310},
        KeypadCase{"third_decimal_refused", {N(3), VK_DECIMAL, N(1), N(2), N(3), N(0)}, "3.12",
                   312},
        KeypadCase{"zero_after_point", {N(3), VK_DECIMAL, N(0)}, "3.0", 300},
        KeypadCase{"seven_digits_then_nothing",
                   {N(1), N(2), N(3), N(4), N(5), N(6), N(7), N(8), VK_DECIMAL, N(0)},
                   "1234567", 123456700},
        KeypadCase{"point_after_six_digits",
                   {N(1), N(2), N(3), N(4), N(5), N(6), VK_DECIMAL, N(7), N(8), N(9)},
                   "123456.78", 12345678},
        KeypadCase{"backspace", {N(4), N(5), VK_BACK}, "4", 400},
        KeypadCase{"backspace_on_empty", {VK_BACK}, "", 0},
        KeypadCase{"delete_empties", {N(4), VK_DECIMAL, N(5), VK_DELETE}, "", 0},
        KeypadCase{"point_dangling", {N(8), VK_DECIMAL}, "8.", 800}),
    [](const ::testing::TestParamInfo<KeypadCase>& info) { return std::string(info.param.name); });

// The main keyboard's digits, Enter and Esc are not the keypad's: the dialog handles them.
TEST(CashInput, OtherKeysAreNotConsumed) {
    CashInput input;
    // The casts to int give the braced list a single element type; a plain char beside the VK_
    // constants would not compile.
    for (int vk : {int('1'), int('0'), VK_RETURN, VK_ESCAPE, VK_TAB, VK_SPACE}) {
        EXPECT_FALSE(input.apply_key(vk)) << vk;
    }
    EXPECT_EQ(input.text(), "");
}

} // namespace
