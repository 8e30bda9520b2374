// trans_query: the order's state through the payment, its channel records from the
// twice-encoded list, and what a "0000" answer refreshes in the host answer and the pay reply.

#include "tests/gateway/payment_ops/payment_ops_support.h"

namespace payops_test {
namespace {

Json::Value channel(const std::string& n, const std::string& desc) {
    Json::Value c(Json::objectValue);
    c["chnlSeq"] = "CS" + n;
    c["payResultDesc"] = desc;
    c["payStat"] = "0" + n;
    c["payAmt"] = n + "00";
    c["chnlId"] = "CH" + n;
    c["paySeq"] = "PS" + n;
    c["payDate"] = "2024010" + n;
    c["chnlDate"] = "2023123" + n;
    return c;
}

Json::Value two_channels() {
    Json::Value list(Json::arrayValue);
    list.append(channel("1", "微信支付成功"));
    list.append(channel("2", "second"));
    return list;
}

// Every member of a "0000" answer, with its own value.
fakegw::Reply full_reply() {
    fakegw::Reply reply = fakegw::Reply::result("0000", "查询成功");
    for (const QueryField& f : query_fields()) {
        if (std::string(f.member) != "resultCode" && std::string(f.member) != "resultDesc") {
            reply.set(f.member, std::string(f.member) + "-q");
        }
    }
    reply.set("ordStat", "00");
    reply.set_json_text("chnlInfoList", two_channels());
    return reply;
}

using QueryTest = PaymentOpsTest;

TEST_F(QueryTest, SuccessStoresTheWholeReplyTheHostAnswerAndTheOffers) {
    gateway().push_reply("/trans_query", full_reply());
    ASSERT_EQ(1, g_gatewayClient.trans_query(kSampleQuery, &g_queryResp));

    EXPECT_EQ("0000", g_queryResp.result_code);
    EXPECT_EQ(gbk_text("查询成功"), g_queryResp.result_desc);
    EXPECT_EQ("00", g_queryResp.ord_stat);
    for (const QueryField& f : query_fields()) {
        const std::string m = f.member;
        if (m != "resultCode" && m != "resultDesc" && m != "ordStat") {
            EXPECT_EQ(m + "-q", g_queryResp.*(f.field)) << m;
        }
    }
    ASSERT_EQ(2u, g_queryResp.chnl_info_list.size());
    const ChnlInfo& first = g_queryResp.chnl_info_list[0];
    EXPECT_EQ("CS1", first.chnl_seq);
    EXPECT_EQ(gbk_text("微信支付成功"), first.pay_result_desc); // \u escapes, then local
    EXPECT_EQ("01", first.pay_stat);
    EXPECT_EQ("100", first.pay_amt);
    EXPECT_EQ("CH1", first.chnl_id);
    EXPECT_EQ("PS1", first.pay_seq);
    EXPECT_EQ("20240101", first.pay_date);
    EXPECT_EQ("20231231", first.chnl_date);
    EXPECT_EQ("CS2", g_queryResp.chnl_info_list[1].chnl_seq);

    // The host answer: the queried state, channel texts from the first record only, and
    // what only the pay reply knows kept.
    EXPECT_EQ("0000", g_hostPayResp.resultCode.str());
    EXPECT_EQ("00", g_hostPayResp.ordStat.str());
    for (const char* m :
         {"ordSeq", "merId", "merDepId", "merTermId", "merOrdDate", "merOrdId", "ordDate", "ordAmt",
          "mbrHasOpen", "addBonus", "bonus", "invoiceHasOpen", "invoiceAmt"}) {
        for (const PayHostField& f : pay_host_fields()) {
            if (std::string(f.member) == m) {
                EXPECT_EQ(std::string(m) + "-q", (g_hostPayResp.*(f.field)).str()) << m;
            }
        }
    }
    EXPECT_EQ(gbk_text("微信支付成功"), g_hostPayResp.payResultDesc.str());
    EXPECT_EQ("20231231", g_hostPayResp.chnlDate.str());
    EXPECT_EQ("CS1", g_hostPayResp.chnlSeq.str());
    expect_preset_except(g_hostPayResp, pay_host_fields(),
                         {"resultCode", "resultDesc", "ordStat", "ordSeq", "merId", "merDepId",
                          "merTermId", "merOrdDate", "merOrdId", "ordDate", "ordAmt",
                          "payResultDesc", "chnlDate", "chnlSeq", "mbrHasOpen", "addBonus", "bonus",
                          "invoiceHasOpen", "invoiceAmt"});

    // The pay reply: its offers and nothing else.
    EXPECT_EQ("mbrHasOpen-q", g_payResp.mbr_has_open);
    EXPECT_EQ("addBonus-q", g_payResp.add_bonus);
    EXPECT_EQ("bonus-q", g_payResp.bonus);
    EXPECT_EQ("invoiceHasOpen-q", g_payResp.invoice_has_open);
    EXPECT_EQ("invoiceAmt-q", g_payResp.invoice_amt);
    expect_preset_except(g_payResp, pay_fields(),
                         {"mbrHasOpen", "addBonus", "bonus", "invoiceHasOpen", "invoiceAmt"});
}

// Every text of a channel record lands in the local code page, not only its description;
// so do the host answer's texts taken from the first record.
TEST_F(QueryTest, ChannelRecordsLandInTheLocalCodePage) {
    struct Member {
        const char* name;
        const char* utf8;
        std::string ChnlInfo::*field;
    };
    const Member members[] = {
        {"chnlSeq", "序一", &ChnlInfo::chnl_seq},
        {"payResultDesc", "成功", &ChnlInfo::pay_result_desc},
        {"payStat", "状态", &ChnlInfo::pay_stat},
        {"payAmt", "金额", &ChnlInfo::pay_amt},
        {"chnlId", "渠道", &ChnlInfo::chnl_id},
        {"paySeq", "付序", &ChnlInfo::pay_seq},
        {"payDate", "付日", &ChnlInfo::pay_date},
        {"chnlDate", "渠日", &ChnlInfo::chnl_date},
    };
    Json::Value record(Json::objectValue);
    for (const Member& m : members) {
        record[m.name] = m.utf8;
    }
    Json::Value list(Json::arrayValue);
    list.append(record);
    gateway().push_reply("/trans_query", full_reply().set_json_text("chnlInfoList", list));
    ASSERT_EQ(1, g_gatewayClient.trans_query(kSampleQuery, &g_queryResp));

    ASSERT_EQ(1u, g_queryResp.chnl_info_list.size());
    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(gbk_text(m.utf8), g_queryResp.chnl_info_list[0].*(m.field));
    }
    EXPECT_EQ(gbk_text("序一"), g_hostPayResp.chnlSeq.str());
    EXPECT_EQ(gbk_text("渠日"), g_hostPayResp.chnlDate.str());
}

// The wait dialog's view of one payment: in progress, still paying, then an end state. A
// code other than "0000" changes only the code and text; the state stays the last "0000" one.
TEST_F(QueryTest, StatesThroughAPayment) {
    struct Step {
        std::string result_code;
        std::string ord_stat;
    };
    const std::vector<std::pair<std::vector<std::string>, std::vector<Step>>> runs = {
        {{"01", "02", "0024", "00"},
         {{"0000", "01"}, {"0000", "02"}, {"0024", "02"}, {"0000", "00"}}},
        {{"01", "0024", "99"}, {{"0000", "01"}, {"0024", "01"}, {"0000", "99"}}},
    };
    for (const auto& [states, steps] : runs) {
        SCOPED_TRACE(states.back());
        gateway().push_query_states(states);
        for (const Step& step : steps) {
            ASSERT_EQ(1, g_gatewayClient.trans_query(kSampleQuery, &g_queryResp));
            EXPECT_EQ(step.result_code, g_queryResp.result_code);
            EXPECT_EQ(step.ord_stat, g_queryResp.ord_stat);
            EXPECT_EQ(step.result_code, g_hostPayResp.resultCode.str());
            EXPECT_EQ(step.ord_stat, g_hostPayResp.ordStat.str());
        }
    }
}

TEST_F(QueryTest, OtherCodeStoresOnlyCodeAndText) {
    // Sign type "YES" and a reply that carries a wrong MAC: no check runs for it.
    gateway().push_reply("/trans_query", full_reply()
                                             .set("resultCode", "0024")
                                             .set("resultDesc", "支付中")
                                             .sign(fakegw::SignMode::kWrong));
    ASSERT_EQ(1, g_gatewayClient.trans_query(kSampleQuery, &g_queryResp));
    EXPECT_EQ("0024", g_queryResp.result_code);
    EXPECT_EQ(gbk_text("支付中"), g_queryResp.result_desc);
    expect_preset_except(g_queryResp, query_fields(), {"resultCode", "resultDesc"});
    ASSERT_EQ(1u, g_queryResp.chnl_info_list.size());
    EXPECT_EQ("old-chnlSeq", g_queryResp.chnl_info_list[0].chnl_seq);
    EXPECT_EQ("0024", g_hostPayResp.resultCode.str());
    expect_preset_except(g_hostPayResp, pay_host_fields(), {"resultCode", "resultDesc"});
    expect_preset_except(g_payResp, pay_fields(), {});
}

// Without a state text, the sequence, amount, date and list are not taken (nor checked);
// the merchant fields and the offers are.
TEST_F(QueryTest, NoStateLeavesTheOrderFieldsEmpty) {
    for (const bool as_number : {false, true}) {
        SCOPED_TRACE(as_number ? "ordStat a number" : "ordStat missing");
        fakegw::Reply reply = full_reply();
        if (as_number) {
            reply.set_value("ordStat", Json::Value(0));
        } else {
            reply.remove("ordStat");
        }
        gateway().push_reply("/trans_query", reply);
        ASSERT_EQ(1, g_gatewayClient.trans_query(kSampleQuery, &g_queryResp));
        EXPECT_EQ("0000", g_queryResp.result_code);
        EXPECT_EQ("", g_queryResp.ord_stat);
        EXPECT_EQ("", g_queryResp.ord_seq);
        EXPECT_EQ("", g_queryResp.ord_amt);
        EXPECT_EQ("", g_queryResp.ord_date);
        EXPECT_TRUE(g_queryResp.chnl_info_list.empty());
        EXPECT_EQ("merId-q", g_queryResp.mer_id);
        EXPECT_EQ("invoiceAmt-q", g_queryResp.invoice_amt);
        EXPECT_EQ("", g_hostPayResp.payResultDesc.str());
    }
}

// A list that is not a text holding a JSON array gives no channel records, and the reply is
// still accepted; the host answer's channel texts are then empty.
TEST_F(QueryTest, ChannelListThatIsNoArrayText) {
    struct Row {
        const char* name;
        std::function<void(fakegw::Reply&)> list;
        size_t records;
    };
    const std::vector<Row> rows = {
        {"ArrayValueNotText", [](fakegw::Reply& r) { r.set_value("chnlInfoList", two_channels()); },
         0},
        {"EmptyArrayText", [](fakegw::Reply& r) { r.set("chnlInfoList", "[]"); }, 0},
        {"NotJsonText", [](fakegw::Reply& r) { r.set("chnlInfoList", "[{\"chnlSeq\":"); }, 0},
        {"ObjectText", [](fakegw::Reply& r) { r.set_json_text("chnlInfoList", channel("1", "x")); },
         0},
        {"NullText", [](fakegw::Reply& r) { r.set("chnlInfoList", "null"); }, 0},
        {"Missing", [](fakegw::Reply& r) { r.remove("chnlInfoList"); }, 0},
        {"NumberValue", [](fakegw::Reply& r) { r.set_value("chnlInfoList", Json::Value(3)); }, 0},
        // Elements that are no object still hold their place, as empty records.
        {"NullAndNumberElements",
         [](fakegw::Reply& r) { r.set("chnlInfoList", "[null,7,{\"chnlSeq\":\"C3\"}]"); }, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        preset_all_records();
        fakegw::Reply reply = full_reply();
        row.list(reply);
        gateway().push_reply("/trans_query", reply);
        ASSERT_EQ(1, g_gatewayClient.trans_query(kSampleQuery, &g_queryResp));
        EXPECT_EQ("0000", g_queryResp.result_code);
        EXPECT_EQ("ordSeq-q", g_queryResp.ord_seq);
        ASSERT_EQ(row.records, g_queryResp.chnl_info_list.size());
        EXPECT_EQ("", g_hostPayResp.payResultDesc.str());
        EXPECT_EQ("", g_hostPayResp.chnlSeq.str());
        EXPECT_EQ("", g_hostPayResp.chnlDate.str());
        if (row.records == 3) {
            EXPECT_EQ("", g_queryResp.chnl_info_list[0].chnl_seq);
            EXPECT_EQ("", g_queryResp.chnl_info_list[1].chnl_seq);
            EXPECT_EQ("C3", g_queryResp.chnl_info_list[2].chnl_seq);
        }
    }
}

// A list from an earlier answer is replaced as a whole: "[]" empties it.
TEST_F(QueryTest, EmptyListReplacesAnEarlierOne) {
    gateway().push_reply("/trans_query", full_reply());
    ASSERT_EQ(1, g_gatewayClient.trans_query(kSampleQuery, &g_queryResp));
    ASSERT_EQ(2u, g_queryResp.chnl_info_list.size());
    gateway().push_reply("/trans_query", full_reply().set("chnlInfoList", "[]"));
    ASSERT_EQ(1, g_gatewayClient.trans_query(kSampleQuery, &g_queryResp));
    EXPECT_TRUE(g_queryResp.chnl_info_list.empty());
}

} // namespace
} // namespace payops_test
