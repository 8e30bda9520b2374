// pay: what a reply leaves in the pay reply and in the host pay answer.

#include <cstring>

#include "tests/gateway/payment_ops/payment_ops_support.h"

namespace payops_test {
namespace {

// A reply member's value as a conforming server sends it (UTF-8), and as the record holds it.
std::string sent_value(const std::string& member) {
    // 運 and 誠 end in the byte of a backslash in GBK.
    return member == "payResultDesc" ? "運誠支付成功" : member + "-v";
}
std::string stored_value(const std::string& member) {
    return gbk_text(sent_value(member).c_str());
}

fakegw::Reply every_member_reply() {
    fakegw::Reply reply = fakegw::Reply::result("0000", "交易成功");
    for (const PayField& f : pay_fields()) {
        if (std::string(f.member) != "resultCode" && std::string(f.member) != "resultDesc") {
            reply.set(f.member, sent_value(f.member));
        }
    }
    return reply;
}

using PayTest = PaymentOpsTest;

TEST_F(PayTest, SuccessStoresEveryFieldAndTheHostAnswer) {
    gateway().push_reply("/pay", every_member_reply());
    ASSERT_EQ(1, g_gatewayClient.pay(sample_pay(), &g_payResp));

    EXPECT_EQ("0000", g_payResp.result_code);
    EXPECT_EQ(gbk_text("交易成功"), g_payResp.result_desc);
    for (const PayField& f : pay_fields()) {
        if (std::string(f.member) != "resultCode" && std::string(f.member) != "resultDesc") {
            EXPECT_EQ(stored_value(f.member), g_payResp.*(f.field)) << f.member;
        }
    }
    EXPECT_EQ("0000", g_hostPayResp.resultCode.str());
    EXPECT_EQ(gbk_text("交易成功"), g_hostPayResp.resultDesc.str());
    for (const PayHostField& f : pay_host_fields()) {
        if (std::string(f.member) != "resultCode" && std::string(f.member) != "resultDesc") {
            EXPECT_EQ(stored_value(f.member), (g_hostPayResp.*(f.field)).str()) << f.member;
        }
    }
}

TEST_F(PayTest, RefusalStoresOnlyCodeAndText) {
    // The server's other members come along but must not be taken.
    gateway().push_reply(
        "/pay", every_member_reply().set("resultCode", "9999").set("resultDesc", "余额不足"));
    ASSERT_EQ(1, g_gatewayClient.pay(sample_pay(), &g_payResp));

    EXPECT_EQ("9999", g_payResp.result_code);
    EXPECT_EQ(gbk_text("余额不足"), g_payResp.result_desc);
    expect_preset_except(g_payResp, pay_fields(), {"resultCode", "resultDesc"});
    EXPECT_EQ("9999", g_hostPayResp.resultCode.str());
    EXPECT_EQ(gbk_text("余额不足"), g_hostPayResp.resultDesc.str());
    expect_preset_except(g_hostPayResp, pay_host_fields(), {"resultCode", "resultDesc"});
}

// Without a payment state string, the order's gateway fields are neither taken nor checked,
// whatever the reply holds.
TEST_F(PayTest, GatewayFieldsNeedAPaymentState) {
    for (const bool as_number : {false, true}) {
        SCOPED_TRACE(as_number ? "payResultCode a number" : "payResultCode missing");
        fakegw::Reply reply = every_member_reply();
        if (as_number) {
            reply.set_value("payResultCode", Json::Value(0));
        } else {
            reply.remove("payResultCode");
        }
        gateway().push_reply("/pay", reply);
        ASSERT_EQ(1, g_gatewayClient.pay(sample_pay(), &g_payResp));
        for (const char* member :
             {"payResultCode", "ordSeq", "ordDate", "chnlSeq", "ordStat", "chnlDate"}) {
            for (const PayField& f : pay_fields()) {
                if (std::string(f.member) == member) {
                    EXPECT_EQ("", g_payResp.*(f.field)) << member;
                }
            }
        }
        EXPECT_EQ("", g_hostPayResp.ordSeq.str());
        EXPECT_EQ(stored_value("payResultDesc"), g_payResp.pay_result_desc);
        EXPECT_EQ(stored_value("params"), g_payResp.params);
    }
}

// The MAC covers what the server signed, user id and sign type included, although neither
// is stored; params and the offers are not covered.
TEST_F(PayTest, UncoveredMembersDoNotEnterTheCheck) {
    gateway().push_reply("/pay", every_member_reply().set("userId", "U9").set("signType", "YES"));
    ASSERT_EQ(1, g_gatewayClient.pay(sample_pay(), &g_payResp));
    const std::string signed_text = gateway().last_request("/pay").reply_sign_string;
    EXPECT_NE(std::string::npos, signed_text.find("userId=U9"));
    EXPECT_NE(std::string::npos, signed_text.find("signType=YES"));
    EXPECT_EQ(std::string::npos, signed_text.find("params="));
    EXPECT_EQ(std::string::npos, signed_text.find("invoiceAmt="));
}

// The MapService road: the pay reply's "params" becomes the outside library's record.
TEST_F(PayTest, ParamsOfAMapServicePaymentFillTheLibraryRecord) {
    PayRequest r = sample_pay();
    r.gate_id = "0034";
    r.mer_dep_id = "STORE-042";
    r.ord_amt = "1250";
    ASSERT_EQ(1, g_gatewayClient.pay(r, &g_payResp));
    ASSERT_FALSE(g_payResp.params.empty());
    EXPECT_EQ(g_payResp.params, g_hostPayResp.params.str());

    MapServiceRequest record;
    std::memset(&record, 0, sizeof record);
    ASSERT_EQ(1, convert_map_service_request(g_payResp.params, &record));
    const char* bytes = reinterpret_cast<const char*>(&record);
    EXPECT_EQ(std::string("\0\0", 2), std::string(bytes, 2));
    EXPECT_EQ("000001", std::string(bytes + 2, 6));
    EXPECT_EQ(std::string("STORE-042") + std::string(11, '\0'), std::string(bytes + 14, 20));
    EXPECT_EQ(std::string("1250") + std::string(20, '\0'), std::string(bytes + 44, 24));
    EXPECT_EQ(std::string("01|1250") + std::string(4000 - 7, '\0'),
              std::string(bytes + 1389, 4000));
}

} // namespace
} // namespace payops_test
