// The order lines of a request as outside input, and the choice of a gateway by a scanned
// code: pure code, no window.

#include <gtest/gtest.h>

#include "dialogs/gateway_match.h"
#include "dialogs/order_lines.h"
#include "gateway/gateway.h"
#include "pattern/pattern.h"

namespace {

// Expected texts stand here as UTF-8 literals while parsed items and price rows hold GBK, so an
// expectation with Chinese text passes through this before it is compared.
std::string gbk(const char* utf8) {
    return gbk_text(utf8);
}

// One parser case: the input text and the lines it must give. An empty list means that the input
// yields no items at all.
struct LinesRow {
    const char* name;
    std::string ord_detail;
    std::vector<std::vector<std::string>> lines; // itemName, quantity, price (UTF-8)
};

class OrderLinesTest : public ::testing::TestWithParam<LinesRow> {};

TEST_P(OrderLinesTest, DecodeAsExpected) {
    const LinesRow& row = GetParam();
    std::vector<OrderItem> items = parse_order_lines(row.ord_detail);
    // The loop indexes the expected lines by the parsed items, so a difference in size must end
    // the test here, before a read past the end of the table.
    ASSERT_EQ(items.size(), row.lines.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        // Only the name is converted. Quantity and price are ASCII in every row, which has the
        // same bytes in UTF-8 and GBK.
        EXPECT_EQ(items[i].itemName, gbk(row.lines[i][0].c_str()));
        EXPECT_EQ(items[i].quantity, row.lines[i][1]);
        EXPECT_EQ(items[i].price, row.lines[i][2]);
    }
}

// The quantity decides whether a line stays. In OtherMembers the first element keeps quantity "1"
// and survives with an empty name and price, while null and false turn into empty quantities and
// drop theirs. A negative quantity is not empty, so "-1" stays. The price of twenty nines is too
// large for a 64-bit integer and comes out in floating-point form, as 1e+20.
INSTANTIATE_TEST_SUITE_P(
    Lines, OrderLinesTest,
    ::testing::Values(
        // the request's own form
        LinesRow{"OneLine",
                 R"([{"itemName":"阿莫西林","quantity":"2","price":"1250"}])",
                 {{"阿莫西林", "2", "1250"}}},
        LinesRow{"EmptyQuantityDropped",
                 R"([{"itemName":"A","quantity":"","price":"1"},{"itemName":"B","price":"2"},
                     {"itemName":"C","quantity":"1","price":"3"}])",
                 {{"C", "1", "3"}}},
        LinesRow{"CommentsAllowed",
                 "[ /* lines */ {\"itemName\":\"A\",\"quantity\":\"1\"}]",
                 {{"A", "1", ""}}},
        // roots that hold no lines
        LinesRow{"ObjectRoot", R"({"itemName":"A","quantity":"1"})", {}},
        LinesRow{"TextRoot", R"("[]")", {}}, LinesRow{"NumberRoot", "12", {}},
        LinesRow{"NullRoot", "null\n", {}}, LinesRow{"Empty", "", {}},
        LinesRow{"NotJson", "[{\"itemName\":", {}},
        LinesRow{"TooDeep", std::string(100000, '['), {}},
        // elements that are no objects are skipped
        LinesRow{"NonObjectElements",
                 R"([1, "x", null, true, [{"itemName":"in","quantity":"1"}],
                     {"itemName":"B","quantity":"1","price":"5"}])",
                 {{"B", "1", "5"}}},
        // members that are no texts: numbers as their text, anything else empty
        LinesRow{"NumberMembers",
                 R"([{"itemName":123,"quantity":2,"price":1250}])",
                 {{"123", "2", "1250"}}},
        LinesRow{"OtherMembers",
                 R"([{"itemName":{"a":1},"quantity":"1","price":[1]},
                     {"itemName":true,"quantity":null},{"itemName":"x","quantity":false}])",
                 {{"", "1", ""}}},
        LinesRow{"NegativeAndHugeNumbers",
                 R"([{"itemName":"n","quantity":-1,"price":99999999999999999999}])",
                 {{"n", "-1", "1e+20"}}}),
    [](const ::testing::TestParamInfo<LinesRow>& info) { return std::string(info.param.name); });

TEST(OrderLines, AllEightMembersAreRead) {
    std::vector<OrderItem> items = parse_order_lines(
        R"([{"unit":"盒","itemName":"N","price":"5","desc":"d","std":"0.25g","itemType":"t",
             "quantity":"3","itemId":"I9"}])");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].unit, gbk("盒"));
    EXPECT_EQ(items[0].desc, "d");
    EXPECT_EQ(items[0].std, "0.25g");
    EXPECT_EQ(items[0].itemType, "t");
    EXPECT_EQ(items[0].itemId, "I9");
}

// Broken UTF-8 becomes replacement characters; nothing is lost around it.
TEST(OrderLines, BrokenUtf8IsReplaced) {
    // The literal is split before B because a hex escape takes in every hex digit that follows,
    // and B is one. The bytes ff and fe never occur in UTF-8; e9 98 starts a three-byte character
    // that the closing quote cuts short. If that quote were swallowed as the third byte, the name
    // would run on into the quantity member.
    std::vector<OrderItem> items = parse_order_lines("[{\"itemName\":\"A\xff\xfe"
                                                     "B\xe9\x98\",\"quantity\":\"1\"}]");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].itemName.front(), 'A');
    EXPECT_NE(items[0].itemName.find('B'), std::string::npos);
    // In the GBK text the replacement shows as a question mark; how many appear is left open.
    EXPECT_NE(items[0].itemName.find('?'), std::string::npos);
}

// A character whose GBK form ends in 0x5C ("\") stays itself: the text is parsed before it
// is converted.
TEST(OrderLines, GbkTrailBackslashSurvives) {
    // The second byte equals an ASCII backslash. In GBK text the parser would see it, together
    // with the x that follows, as an invalid escape.
    const std::string gbk_char = "\x81\x5C";
    std::string utf8 = gbk_to_utf8(gbk_char);
    ASSERT_FALSE(utf8.empty());
    std::vector<OrderItem> items =
        parse_order_lines("[{\"itemName\":\"" + utf8 + "x\",\"quantity\":\"1\"}]");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].itemName, gbk_char + "x");
}

TEST(OrderLines, RowAndDetailTexts) {
    OrderItem item;
    item.quantity = "2";
    // Prices come in fen and show as yuan with two decimals: "5" is padded to 0.05, and a text
    // that is no number or is negative shows as 0.00.
    const std::pair<const char*, const char*> prices[] = {
        {"1250", "12.50"}, {"5", "0.05"}, {"100", "1.00"}, {"abc", "0.00"}, {"-3", "0.00"}};
    for (const auto& [fen, yuan] : prices) {
        item.price = fen;
        EXPECT_EQ(order_detail_price(item).str(), yuan);
        EXPECT_EQ(order_row_price(item).str(), std::string(yuan) + gbk("元"));
    }
    EXPECT_EQ(order_row_quantity(item).str(), " * 2");
}

GateInfo gate(const char* id, const std::string& rule) {
    GateInfo g;
    g.gate_id = id;
    g.gate_check_rule = rule;
    return g;
}

TEST(GatewayMatch, TheFirstRuleThatMatchesTheWholeCodeWins) {
    // The brackets are balanced and the pattern would match "1", so only its depth, 50 levels past
    // the limit, can rule it out.
    const std::string too_deep =
        std::string(kPatternMaxNesting + 50, '(') + "1" + std::string(kPatternMaxNesting + 50, ')');
    // Against forty a's and no b, the nested stars can split the run in 2^39 ways before failing,
    // so the step limit has to end the attempt. The search then goes on to the next gate.
    const std::string backtracking = "(a*)*b";
    struct Row {
        const char* name;
        std::vector<GateInfo> gates;
        std::string code;
        // Index into gates of the winner, or -1 when no rule matches.
        int expected;
    };
    // The first code has 18 digits and starts with 13, so it fits both rules and the earlier gate
    // wins. The second has 19, so its rule covers only the first 18 and does not count.
    const Row rows[] = {
        {"first of two", {gate("A", "\\d{18}"), gate("B", "13\\d{16}")}, "134567890123456789", 0},
        {"prefix only", {gate("A", "13\\d{16}")}, "1345678901234567890", -1},
        {"empty rule", {gate("A", ""), gate("B", "7")}, "7", 1},
        {"refused at nesting", {gate("A", too_deep), gate("B", "1")}, "1", 1},
        {"refused at steps", {gate("A", backtracking), gate("B", "a+")}, std::string(40, 'a'), 1},
        {"none", {gate("A", "x"), gate("B", "y")}, "z", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(match_gateway(row.gates, row.code), row.expected);
    }
}

TEST(GatewayMatch, PrefixRules) {
    // A code starting with 78 must be 16 characters long and one with 79 must be 18; one more or
    // one fewer is a wrong length. The codes with neither prefix go to kPay, even the single "7",
    // which is too short to hold one.
    const std::pair<std::string, CodeRoute> rows[] = {
        {"78" + std::string(14, '1'), CodeRoute::kPassword},
        {"78" + std::string(13, '1'), CodeRoute::kWrongLength},
        {"78" + std::string(15, '1'), CodeRoute::kWrongLength},
        {"79" + std::string(16, '1'), CodeRoute::kPay},
        {"79" + std::string(15, '1'), CodeRoute::kWrongLength},
        {"79" + std::string(17, '1'), CodeRoute::kWrongLength},
        {"7", CodeRoute::kPay},
        {"28" + std::string(16, '1'), CodeRoute::kPay},
    };
    for (const auto& [code, route] : rows) {
        SCOPED_TRACE(code);
        EXPECT_EQ(route_of_code(code), route);
    }
}

} // namespace
