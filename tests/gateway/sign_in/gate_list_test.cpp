// The gateway list from the twice-encoded "gateTypeMap", and the logo list file.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gateway/digest.h"
#include "gateway/gate_list.h"
#include "gateway/logo_cache.h"
#include "platform/codepage.h"
#include "tests/gateway/sign_in/program_folder.h"

using test_support::ProgramFolder;

namespace {

// JSON text of a string value: quotes and backslashes escaped, as a server embeds a list.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

std::string entry(const std::string& show_type, const std::string& gate_list_text) {
    return "{\"showType\":" + quoted(show_type) + ",\"gateList\":" + quoted(gate_list_text) + "}";
}

struct GateListCase {
    const char* name;
    std::string gate_type_map;
    std::vector<GateInfo> expected;
};

void PrintTo(const GateListCase& row, std::ostream* out) {
    *out << row.name;
}

const std::string kAlipay = "{\"gateId\":\"0001\",\"gateName\":\"\\u652f\\u4ed8\\u5b9d\","
                            "\"gateLogo\":\"http://h/1.jpg\",\"gateCheckRule\":\"^28\\\\d{14}$\"}";
const std::string kWechat =
    "{\"gateId\":\"0002\",\"gateName\":\"WeChat\","
    "\"gateLogo\":\"http://h/2.jpg\",\"gateCheckRule\":\"^1[0-5]\\\\d{16}$\"}";
const std::string kCash = "{\"gateId\":\"0025\",\"gateName\":\"\\u73b0\\u91d1\"}";

class GateListTest : public ::testing::TestWithParam<GateListCase> {};

TEST_P(GateListTest, BuildsTheGateways) {
    const GateListCase& row = GetParam();
    const std::vector<GateInfo> gates = parse_gate_type_map(row.gate_type_map);
    ASSERT_EQ(gates.size(), row.expected.size());
    for (size_t i = 0; i < gates.size(); ++i) {
        SCOPED_TRACE("gate " + std::to_string(i));
        EXPECT_EQ(gates[i].gate_id, row.expected[i].gate_id);
        EXPECT_EQ(gates[i].gate_name, row.expected[i].gate_name);
        EXPECT_EQ(gates[i].gate_logo, row.expected[i].gate_logo);
        EXPECT_EQ(gates[i].gate_check_rule, row.expected[i].gate_check_rule);
        EXPECT_EQ(gates[i].show_type, row.expected[i].show_type);
    }
}

const GateInfo kAlipayInfo{"0001", gbk_text("支付宝"), "http://h/1.jpg", "^28\\d{14}$", "01"};
const GateInfo kWechatInfo{"0002", "WeChat", "http://h/2.jpg", "^1[0-5]\\d{16}$", "01"};

INSTANTIATE_TEST_SUITE_P(
    GateTypeMaps, GateListTest,
    ::testing::Values(
        // Entries in order, gates of each entry in order; names land in the local code page;
        // a gate without logo and rule is kept with both empty.
        GateListCase{"ReplyOrder",
                     "[" + entry("01", "[" + kAlipay + "," + kWechat + "]") + "," +
                         entry("02", "[" + kCash + "]") + "]",
                     {kAlipayInfo, kWechatInfo, {"0025", gbk_text("现金"), "", "", "02"}}},
        GateListCase{"NullMap", "null", {}}, GateListCase{"EmptyText", "", {}},
        GateListCase{"NotJson", "[{", {}},
        GateListCase{"ObjectNotArray", entry("01", "[" + kAlipay + "]"), {}},
        // An entry whose gateList is an array value instead of a text is passed over.
        GateListCase{"GateListAsArray",
                     "[{\"showType\":\"01\",\"gateList\":[" + kAlipay + "]}," +
                         entry("02", "[" + kWechat + "]") + "]",
                     {{"0002", "WeChat", "http://h/2.jpg", "^1[0-5]\\d{16}$", "02"}}},
        GateListCase{"ShowTypeNotText",
                     "[{\"showType\":1,\"gateList\":" + quoted("[" + kAlipay + "]") + "}]",
                     {}},
        GateListCase{"GateListNull", "[" + entry("01", "null") + "]", {}},
        GateListCase{"GateListNotJson",
                     "[" + entry("01", "{{") + "," + entry("01", "[" + kAlipay + "]") + "]",
                     {kAlipayInfo}},
        // Gates without a string id or name are passed over; others stay.
        GateListCase{"GateWithoutName",
                     "[" + entry("01", "[{\"gateId\":\"0003\"}," + kAlipay + "]") + "]",
                     {kAlipayInfo}},
        GateListCase{"GateIdNumber",
                     "[" + entry("01", "[{\"gateId\":3,\"gateName\":\"x\"},7,\"s\"]") + "]",
                     {}},
        GateListCase{"LogoNotText",
                     "[" + entry("01", "[{\"gateId\":\"9\",\"gateName\":\"n\",\"gateLogo\":5}]") +
                         "]",
                     {{"9", "n", "", "", "01"}}},
        GateListCase{"ElementsNotObjects", "[1,\"x\",null,[]]", {}},
        // Every text of a gate and its show type lands in the local code page, as the
        // names do.
        GateListCase{"NonAsciiTexts",
                     "[" +
                         entry("类一", "[{\"gateId\":\"网关1\",\"gateName\":\"名\","
                                       "\"gateLogo\":\"http://h/图.jpg\","
                                       "\"gateCheckRule\":\"^中\\\\d$\"}]") +
                         "]",
                     {{gbk_text("网关1"), gbk_text("名"), gbk_text("http://h/图.jpg"),
                       gbk_text("^中\\d$"), gbk_text("类一")}}}),
    [](const ::testing::TestParamInfo<GateListCase>& info) { return info.param.name; });

TEST(GateListRobustness, DeepNestingGivesNoGatewaysAndNoCrash) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_TRUE(parse_gate_type_map(deep).empty());
    EXPECT_TRUE(parse_gate_type_map("[" + entry("01", deep) + "]").empty());
}

// ---- Logo list file -----------------------------------------------------------------

class LogoListTest : public ::testing::Test {
protected:
    void SetUp() override { ProgramFolder::reset(); }
};

TEST_F(LogoListTest, SavedListReadsAsUnchanged) {
    const std::string list = "http://h/1.jpghttp://h/2.jpg";
    EXPECT_EQ(logo_list_unchanged(list), 0); // no folder yet
    ASSERT_EQ(save_logo_list(list), 1);
    EXPECT_EQ(ProgramFolder::read("pic/logo.tmp"), base64_encode(list));
    EXPECT_EQ(logo_list_unchanged(list), 1);
    EXPECT_EQ(logo_list_unchanged("http://h/2.jpghttp://h/1.jpg"), 0);
    EXPECT_EQ(logo_list_unchanged(list + "x"), 0);
}

TEST_F(LogoListTest, WhatNeverCountsAsUnchanged) {
    struct Row {
        const char* name;
        std::string list;
        std::string file; // content of pic/logo.tmp
    };
    const std::string list = "http://h/1.jpg";
    const std::vector<Row> rows = {
        // An empty list leaves an empty file, and an empty file is never unchanged.
        {"EmptyList", "", ""},
        {"LineBreakAfterText", list, base64_encode(list) + "\n"},
        {"CrLfAfterText", list, base64_encode(list) + "\r\n"},
        // A list whose Base64 form does not fit the 10240-byte line buffer.
        {"LongerThanTheBuffer", std::string(7680, 'u'), base64_encode(std::string(7680, 'u'))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgramFolder::write("pic/logo.tmp", row.file);
        EXPECT_EQ(logo_list_unchanged(row.list), 0);
    }
    // The longest list that fits still counts.
    const std::string longest(7677, 'u'); // 10236 Base64 characters
    ASSERT_EQ(save_logo_list(longest), 1);
    EXPECT_EQ(logo_list_unchanged(longest), 1);
    // The first line only: text after a line break is no part of it.
    ProgramFolder::write("pic/logo.tmp", base64_encode(list) + "\nmore");
    EXPECT_EQ(logo_list_unchanged(list), 0);
}

TEST_F(LogoListTest, LogoListJoinsTheUrlsInOrder) {
    const std::vector<GateInfo> gates = {
        {"1", "a", "http://h/1.jpg", "", "01"},
        {"2", "b", "", "", "01"},
        {"3", "c", "https://h/3.jpg", "", "02"},
    };
    EXPECT_EQ(logo_list_of(gates), "http://h/1.jpghttps://h/3.jpg");
    EXPECT_EQ(logo_list_of({}), "");
}

TEST(GateIdTest, OnlyPlainFileNamesGetAPicture) {
    for (const char* id : {"0001", "0025", "a.b", ".hidden", "abc-_~"}) {
        EXPECT_TRUE(is_plain_gate_id(id)) << id;
    }
    for (const std::string& id :
         {std::string(""), std::string("a/b"), std::string("a\\b"), std::string("C:x"),
          std::string(".."), std::string("../x"), std::string("x..y"), std::string("0001\0x", 6)}) {
        EXPECT_FALSE(is_plain_gate_id(id)) << id;
    }
}

} // namespace
