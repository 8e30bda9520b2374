// pay_onsite and trans_notify: both store the whole reply, whatever its code.

#include "tests/gateway/payment_ops/payment_ops_support.h"

namespace payops_test {
namespace {

using OnsiteTest = PaymentOpsTest;

TEST_F(OnsiteTest, EveryAcceptedReplyOverwritesBothRecords) {
    struct Row {
        const char* name;
        fakegw::Reply reply;
        std::string code, desc, stat;
    };
    const std::vector<Row> rows = {
        {"Submitted", fakegw::Reply::result("0000", "提交成功").set("ordStat", "01"), "0000",
         gbk_text("提交成功"), "01"},
        // Checked with "ordStat=" in its sign string, and stored empty.
        {"SuccessWithoutState", fakegw::Reply::result("0000", "ok").remove("ordStat"), "0000", "ok",
         ""},
        // A refusal takes its state along; a missing one empties the field.
        {"RefusedWithState", fakegw::Reply::result("1001", "手机号错误").set("ordStat", "99"),
         "1001", gbk_text("手机号错误"), "99"},
        {"RefusedWithoutState", fakegw::Reply::result("1001", "x").remove("ordStat"), "1001", "x",
         ""},
        // A user id in the reply changes nothing.
        {"UserIdIgnored",
         fakegw::Reply::result("0000", "ok").set("ordStat", "01").set("userId", "U"), "0000", "ok",
         "01"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        preset_all_records();
        gateway().push_reply("/smsk_create_order", row.reply);
        ASSERT_EQ(1, g_gatewayClient.pay_onsite(sample_onsite(), &g_payOnsiteResp));
        EXPECT_EQ(row.code, g_payOnsiteResp.result_code);
        EXPECT_EQ(row.desc, g_payOnsiteResp.result_desc);
        EXPECT_EQ(row.stat, g_payOnsiteResp.ord_stat);
        EXPECT_EQ(row.code, g_hostPayOnsiteResp.resultCode.str());
        EXPECT_EQ(row.desc, g_hostPayOnsiteResp.resultDesc.str());
        EXPECT_EQ(row.stat, g_hostPayOnsiteResp.ordStat.str());
        // The host pay answer is not this operation's.
        expect_preset_except(g_hostPayResp, pay_host_fields(), {});
    }
}

using NotifyTest = PaymentOpsTest;

TEST_F(NotifyTest, EveryAcceptedReplyStoresCodeAndText) {
    struct Row {
        const char* name;
        fakegw::Reply reply;
        std::string code, desc;
    };
    const std::vector<Row> rows = {
        {"Accepted", fakegw::Reply::result("0000", "通知成功"), "0000", gbk_text("通知成功")},
        // Verified over code, text and the sign type the reply names.
        {"AcceptedWithSignType", fakegw::Reply::result("0000", "ok").set("signType", "YES"), "0000",
         "ok"},
        // Refused: stored without any check, though its MAC is wrong.
        {"Refused", fakegw::Reply::result("9999", "订单不存在").sign(fakegw::SignMode::kWrong),
         "9999", gbk_text("订单不存在")},
        // A code that is no text counts as empty: no check, stored empty.
        {"CodeNotText",
         fakegw::Reply::result("0000", "d")
             .set_value("resultCode", Json::Value(0))
             .sign(fakegw::SignMode::kWrong),
         "", "d"},
        {"NoDescription", fakegw::Reply::result("0000", "d").remove("resultDesc"), "0000", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        preset_all_records();
        gateway().push_reply("/trans_notify", row.reply);
        ASSERT_EQ(1, g_gatewayClient.trans_notify(sample_notify(), &g_notifyResp));
        EXPECT_EQ(row.code, g_notifyResp.result_code);
        EXPECT_EQ(row.desc, g_notifyResp.result_desc);
        expect_preset_except(g_hostPayResp, pay_host_fields(), {});
    }
}

// With another sign type a "0000" reply is taken whatever its MAC.
TEST_F(NotifyTest, NoCheckWithoutSignTypeYes) {
    set_sign_type("NO");
    gateway().push_reply("/trans_notify",
                         fakegw::Reply::result("0000", "ok").sign(fakegw::SignMode::kWrong));
    ASSERT_EQ(1, g_gatewayClient.trans_notify(sample_notify(), &g_notifyResp));
    EXPECT_EQ("0000", g_notifyResp.result_code);
}

} // namespace
} // namespace payops_test
