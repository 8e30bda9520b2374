// The bank-card terminal list (reset first, stored as read, traced check) and the bank-card
// order (by result, three fields of the host pay answer).

#include "tests/gateway/payment_ops/payment_ops_support.h"

namespace payops_test {
namespace {

// Filled by position, so the order of TermListRequest's members matters here; the last two and the
// first stay empty.
const TermListRequest kStore{"", "M0001", "D01", "", ""};

// Both members go in as JSON strings; a test that needs a malformed entry alters the result
// afterwards.
Json::Value terminal(const std::string& id, const std::string& mobile) {
    Json::Value t(Json::objectValue);
    t["pushUserId"] = id;
    t["mobile"] = mobile;
    return t;
}

using TermListTest = PaymentOpsTest;

// Each row changes only the reply's termList. The call must give 1 in every row, so an unusable
// list costs its entries but does not fail the call.
TEST_F(TermListTest, EntriesFromTheListText) {
    struct Row {
        const char* name;
        std::function<void(fakegw::Reply&)> list;
        // Expected in the order of the list text, since the loop below compares index by index.
        std::vector<std::pair<std::string, std::string>> entries;
    };
    Json::Value three(Json::arrayValue);
    three.append(terminal("pos1", "13800000001"));
    three.append(Json::Value(Json::objectValue));
    three[1]["pushUserId"] = "pos2"; // no mobile: names no terminal
    three.append(terminal("pos3", "13800000003"));
    Json::Value mixed(Json::arrayValue);
    // Elements that are no objects stand on both sides of the one good terminal, so reading has to
    // go on past them: pos4 is element 2 here but entry 0 in the record.
    mixed.append(Json::Value(5));
    mixed.append(Json::Value("pos"));
    mixed.append(terminal("pos4", "13800000004"));
    mixed.append(Json::Value());
    Json::Value number_id(Json::arrayValue);
    number_id.append(terminal("pos5", "1"));
    // The mobile stays a valid text, so the number in place of the id is the only reason to drop
    // this entry.
    number_id[0]["pushUserId"] = 5;
    Json::Value non_ascii(Json::arrayValue);
    non_ascii.append(terminal("收银台1", "一三八"));
    // The lambdas hold the JSON values above by reference, so those must live until the loop has
    // run.
    const std::vector<Row> rows = {
        {"SecondLacksMobile",
         [&](fakegw::Reply& r) { r.set_json_text("termList", three); },
         {{"pos1", "13800000001"}, {"pos3", "13800000003"}}},
        {"NumbersTextsAndNullSkipped",
         [&](fakegw::Reply& r) { r.set_json_text("termList", mixed); },
         {{"pos4", "13800000004"}}},
        {"IdNotText", [&](fakegw::Reply& r) { r.set_json_text("termList", number_id); }, {}},
        {"NullText", [](fakegw::Reply& r) { r.set("termList", "null"); }, {}},
        {"EmptyArrayText", [](fakegw::Reply& r) { r.set("termList", "[]"); }, {}},
        // Given as an array value instead of a text: no entries, and checked as "termList=".
        {"ArrayValueNotText", [&](fakegw::Reply& r) { r.set_value("termList", three); }, {}},
        {"NotJsonText", [](fakegw::Reply& r) { r.set("termList", "[{\"pushUserId\""); }, {}},
        {"ObjectText",
         [](fakegw::Reply& r) { r.set_json_text("termList", terminal("pos9", "139")); },
         {}},
        // Missing: still checked, with "termList=".
        {"Missing", [](fakegw::Reply& r) { r.remove("termList"); }, {}},
        // Both texts land in the local code page, as every stored text does.
        {"NonAsciiTexts",
         [&](fakegw::Reply& r) { r.set_json_text("termList", non_ascii); },
         {{gbk_text("收银台1"), gbk_text("一三八")}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakegw::Reply reply = fakegw::Reply::result("0000", "ok");
        row.list(reply);
        gateway().push_reply("/bankcard_get_term_list", reply);
        // The record is process-wide and still holds the row before. A row without entries
        // therefore also shows the reset: IdNotText must lose the pos4 that the previous row left.
        ASSERT_EQ(1, g_gatewayClient.bankcard_get_term_list(kStore, &g_termListResp));
        EXPECT_EQ("0000", g_termListResp.result_code);
        // Stops the test on a wrong count, because the loop below would otherwise index past the
        // end of term_list.
        ASSERT_EQ(row.entries.size(), g_termListResp.term_list.size());
        for (size_t i = 0; i < row.entries.size(); ++i) {
            EXPECT_EQ(row.entries[i].first, g_termListResp.term_list[i].push_user_id);
            EXPECT_EQ(row.entries[i].second, g_termListResp.term_list[i].mobile);
        }
    }
}

// No call shows terminals of an earlier one, also when it fails before any reply.
TEST_F(TermListTest, EveryCallStartsFromAnEmptyRecord) {
    ASSERT_EQ(1, g_gatewayClient.bankcard_get_term_list(kStore, &g_termListResp));
    ASSERT_EQ(2u, g_termListResp.term_list.size()); // the server's two terminals

    // A pushed reply serves one call; the next call gets the server's own answer again. This body
    // is no JSON, so nothing can be read from it and the code and text must be empty too.
    gateway().push_reply("/bankcard_get_term_list", fakegw::Reply::raw("<html>busy</html>"));
    EXPECT_EQ(0, g_gatewayClient.bankcard_get_term_list(kStore, &g_termListResp));
    EXPECT_EQ("", g_termListResp.result_code);
    EXPECT_EQ("", g_termListResp.result_desc);
    EXPECT_TRUE(g_termListResp.term_list.empty());

    // Fills the record again, as the failed call left it empty; without this the next check would
    // pass even if nothing were reset.
    ASSERT_EQ(1, g_gatewayClient.bankcard_get_term_list(kStore, &g_termListResp));
    ASSERT_EQ(2u, g_termListResp.term_list.size());
    // Not restored here: SetUp points the process-wide client at a new server before each test.
    g_gatewayClient.config.server_url = "http://127.0.0.1:1"; // nothing listens there
    EXPECT_EQ(0, g_gatewayClient.bankcard_get_term_list(kStore, &g_termListResp));
    EXPECT_EQ("", g_termListResp.result_code);
    EXPECT_TRUE(g_termListResp.term_list.empty());
}

// Stored as read: a refused code keeps its entries, and so does a reply whose MAC fails,
// which gives 0 all the same.
TEST_F(TermListTest, StoredBeforeTheCheck) {
    gateway().push_reply("/bankcard_get_term_list", fakegw::Reply::result("1001", "无终端"));
    // 1 does not mean the operation succeeded, only that the reply was taken; the refusal shows in
    // result_code alone.
    ASSERT_EQ(1, g_gatewayClient.bankcard_get_term_list(kStore, &g_termListResp));
    EXPECT_EQ("1001", g_termListResp.result_code);
    EXPECT_EQ(gbk_text("无终端"), g_termListResp.result_desc);
    EXPECT_EQ(2u, g_termListResp.term_list.size());

    gateway().push_reply("/bankcard_get_term_list",
                         fakegw::Reply::result("0000", "ok").sign(fakegw::SignMode::kWrong));
    // The record looks like a success after this 0, with "0000" and two terminals, so only the
    // return value tells that the MAC failed.
    EXPECT_EQ(0, g_gatewayClient.bankcard_get_term_list(kStore, &g_termListResp));
    EXPECT_EQ("0000", g_termListResp.result_code);
    EXPECT_EQ(2u, g_termListResp.term_list.size());
}

// The check traces the check object, its sign string, the sign string again and the local
// MAC, in this order, before the mismatch line.
TEST_F(TermListTest, CheckTraceLines) {
    // The log file is shared and outlives this test, so both texts are made unique to keep the
    // searches from matching lines of another run.
    const std::string desc = unique("trace");
    const std::string wrong = unique("WRONGMAC");
    gateway().push_reply("/bankcard_get_term_list",
                         fakegw::Reply::result("0000", desc).sign_value(wrong));
    EXPECT_EQ(0, g_gatewayClient.bankcard_get_term_list(kStore, &g_termListResp));

    const fakegw::RecordedRequest request = gateway().last_request("/bankcard_get_term_list");
    const std::string sign_string = request.reply_sign_string;
    // Makes sure the recorded string belongs to this reply. The description is ASCII and so has
    // the same bytes in the GBK log.
    ASSERT_NE(std::string::npos, sign_string.find("resultDesc=" + desc));
    const std::string local_mac = fakegw::FakeGateway::mac(sign_string, keys_.mac_key);
    const std::string log = read_log();
    // The search text ends at the comma after the description, so the members that follow are left
    // open.
    const size_t styled = log.find("sign_content_build {\r\n   \"resultCode\" : \"0000\",\r\n"
                                   "   \"resultDesc\" : \"" +
                                   desc + "\",");
    // Each search starts where the previous one matched, which proves the order. A missing line
    // gives npos, and searching from npos gives npos again, so the first failing check below names
    // the line that is missing or out of place.
    const size_t to_be_verified = log.find("toBeVerify " + sign_string + "\r\n", styled);
    // The tag stands directly before the sign string, so the toBeVerify line cannot satisfy this
    // search.
    const size_t plain = log.find("VEMTORA_LOG_INFO " + sign_string + "\r\n", to_be_verified);
    const size_t mac = log.find("VEMTORA LOCAL_SIGN " + local_mac + "\r\n", plain);
    const size_t mismatch = log.find("VEMTORA_LOG_ERROR " + gbk_text("查询接口本地验签失败") +
                                         ": remote " + wrong + " VS local " + local_mac + "\r\n",
                                     mac);
    EXPECT_NE(std::string::npos, styled);
    EXPECT_NE(std::string::npos, to_be_verified);
    EXPECT_NE(std::string::npos, plain);
    EXPECT_NE(std::string::npos, mac);
    EXPECT_NE(std::string::npos, mismatch);
}

using CardOrderTest = PaymentOpsTest;

TEST_F(CardOrderTest, StoredByResult) {
    struct Row {
        const char* name;
        fakegw::Reply reply;
        // stat is expected in the order's own record and host_stat in the host pay answer.
        std::string code, desc, stat, host_stat;
    };
    const std::vector<Row> rows = {
        {"Pushed", fakegw::Reply::result("0000", "下单成功").set("ordStat", "02"), "0000",
         gbk_text("下单成功"), "02", "02"},
        // Verified over code and text alone, and the state emptied.
        {"SuccessWithoutState", fakegw::Reply::result("0000", "ok").remove("ordStat"), "0000", "ok",
         "", ""},
        // A refusal keeps the earlier state in both records.
        {"Refused", fakegw::Reply::result("2001", "终端离线").set("ordStat", "99"), "2001",
         gbk_text("终端离线"), "old-ordStat", "old-ordStat"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Needed in every row, not just once in SetUp: the row before Refused empties the state,
        // and Refused expects "old-ordStat".
        preset_all_records();
        gateway().push_reply("/bankcard_create_order", row.reply);
        ASSERT_EQ(1, g_gatewayClient.bankcard_create_order(sample_order(), &g_bankcardOrderResp));
        EXPECT_EQ(row.code, g_bankcardOrderResp.result_code);
        EXPECT_EQ(row.desc, g_bankcardOrderResp.result_desc);
        EXPECT_EQ(row.stat, g_bankcardOrderResp.ord_stat);
        EXPECT_EQ(row.code, g_hostPayResp.resultCode.str());
        EXPECT_EQ(row.desc, g_hostPayResp.resultDesc.str());
        EXPECT_EQ(row.host_stat, g_hostPayResp.ordStat.str());
        // The host pay answer is shared with pay, so its other fields must keep their presets,
        // ordAmt still "old-ordAmt" for example. ordStat is exempt because its value depends on
        // the row and is compared above.
        expect_preset_except(g_hostPayResp, pay_host_fields(),
                             {"resultCode", "resultDesc", "ordStat"});
    }
}

} // namespace
} // namespace payops_test
