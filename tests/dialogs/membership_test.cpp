// The membership dialogs against the test gateway server: the member payment from its gateway
// key in both modes with its SMS countdown (timer ticks injected), and the member query with
// the order's points and the visibility of its keys.

#include "dialogs/dialogs.h"
#include "platform/ui/ui.h"
#include "service/service.h"
#include "tests/dialogs/cashier_support.h"
#include "tests/service/host_recorder.h"

using cashier_test::box_says;
using cashier_test::CashierTest;
using cashier_test::expect_countdown_runs_out;
using cashier_test::gate;
using cashier_test::run_channel;
using cashier_test::screen_layout;
using ui_rig::Dialog;
using ui_rig::gbk;
using ui_rig::Script;

namespace {

using Pay = CDlgMembershipPay;
using Query = CDlgMembershipQuery;


class MembershipTest : public CashierTest {
protected:
    void SetUp() override {
        CashierTest::SetUp();
        g_softposInterface.set_gateway(gate("0055", "03"));
    }
};

// "0055" from its key: the dialog opens and the owner ends with 1 whatever the cashier did.
TEST_F(MembershipTest, TheMemberKeyOpensThePaymentAndEndsTheOwner) {
    const ChannelLayout& l = screen_layout();
    g_gateList = {gate("0055", "03")};
    Script script;
    script.on(l.template_id, [&l](Dialog& d) { d.click(l.first_key_id); });
    script.on(Pay::kTemplateId, [](Dialog& d) {
        d.screenshot("member payment");
        EXPECT_EQ(d.text(Pay::kTitleId), gbk("会员支付"));
        d.click(IDCANCEL);
    });
    EXPECT_EQ(run_channel(), kChannelDone);
    EXPECT_TRUE(server().requests("/pay").empty());
}

// Mobile mode: the number's check, the SMS request (letters after the "1" pass), the
// dynamic-code mode locked, the countdown, the SMS code's checks, then the payment.
TEST_F(MembershipTest, MobileModeAsksForACodeAndPays) {
    Pay pay(nullptr);
    Script script;
    script.on(Pay::kTemplateId, [](Dialog& d) {
        EXPECT_TRUE(d.visible(Pay::kMobileId));
        EXPECT_FALSE(d.visible(Pay::kCodeId));
        EXPECT_FALSE(d.visible(Pay::kCountdownId));
        d.set_text(Pay::kMobileId, CString("2380000000a"));
        d.click(Pay::kGetCodeId);
    });
    box_says(script, "用户错误", "手机号码输入不正确");
    script.on(Pay::kTemplateId, [&pay](Dialog& d) {
        d.set_text(Pay::kMobileId, CString("1abcdefghij"));
        d.click(Pay::kGetCodeId);
        EXPECT_FALSE(d.enabled(Pay::kCodeModeId));
        expect_countdown_runs_out(d, Pay::kCountdownTimer, Pay::kCountdownId, Pay::kGetCodeId,
                                  "member payment countdown");
        EXPECT_EQ(pay.countdown(), 60);
        d.set_text(Pay::kMobileId, CString("13800000001"));
        d.click(IDOK);
    });
    box_says(script, "用户错误", "验证码不可为空");
    script.on(Pay::kTemplateId, [](Dialog& d) {
        d.set_text(Pay::kSmsCodeId, CString("12345"));
        d.click(IDOK);
    });
    box_says(script, "用户错误", "请输入正确的验证码");
    script.on(Pay::kTemplateId, [](Dialog& d) {
        d.set_text(Pay::kSmsCodeId, CString("123456"));
        d.press(WXK_RETURN, Pay::kSmsCodeId);
    });
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    EXPECT_EQ(pay.DoModal(), IDOK);
    fakegw::RecordedRequest sms = server().last_request("/mbr_send_sms_code");
    EXPECT_EQ(sms.member("accNo"), "1abcdefghij");
    EXPECT_EQ(sms.member("merId"), "M0001");
    ASSERT_EQ(server().requests("/pay").size(), 1u);
    fakegw::RecordedRequest paid = server().last_request("/pay");
    EXPECT_EQ(paid.member("accId"), "13800000001");
    EXPECT_EQ(paid.plain("payPwd"), "123456");
    EXPECT_EQ(paid.member("gateId"), "0055");
}

// An SMS request without a reply says so and gives the key back at once; a refused one
// shows the server's text.
TEST_F(MembershipTest, AFailedSmsRequestGivesTheKeyBack) {
    server().push_reply("/mbr_send_sms_code", fakegw::Reply::result("5001", "会员不存在"));
    Pay pay(nullptr);
    Script script;
    script.on(Pay::kTemplateId, [](Dialog& d) {
        d.set_text(Pay::kMobileId, CString("13800000001"));
        d.click(Pay::kGetCodeId);
    });
    script.on(CDlgFailure::kTemplateId, [](Dialog& box) {
        EXPECT_EQ(box.text(CDlgFailure::kReasonId), gbk("会员不存在"));
        box.click(IDOK);
    });
    script.on(Pay::kTemplateId, [this](Dialog& d) {
        EXPECT_TRUE(d.visible(Pay::kGetCodeId));
        EXPECT_FALSE(d.timer_running(Pay::kCountdownTimer));
        break_transport();
        d.click(Pay::kGetCodeId);
    });
    box_says(script, "查询失败", "请求服务器错误，请联系管理员");
    script.on(Pay::kTemplateId, [](Dialog& d) {
        EXPECT_TRUE(d.visible(Pay::kGetCodeId));
        EXPECT_FALSE(d.timer_running(Pay::kCountdownTimer));
        d.press(WXK_ESCAPE);
    });
    EXPECT_EQ(pay.DoModal(), IDCANCEL);
}

// The dynamic-code mode pays with the code and no password, also when one was typed before.
TEST_F(MembershipTest, DynamicCodeModePaysWithoutAPassword) {
    g_softposInterface.set_pay_password(CString("999999"));
    Pay pay(nullptr);
    Script script;
    script.on(Pay::kTemplateId, [](Dialog& d) {
        d.click(Pay::kCodeModeId);
        EXPECT_TRUE(d.visible(Pay::kCodeId));
        EXPECT_FALSE(d.visible(Pay::kGetCodeId));
        d.click(IDOK);
    });
    box_says(script, "用户错误", "会员卡号信息不可以为空");
    script.on(Pay::kTemplateId, [](Dialog& d) {
        d.set_text(Pay::kCodeId, CString("880012345678"));
        d.click(IDOK);
    });
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    EXPECT_EQ(pay.DoModal(), IDOK);
    ASSERT_EQ(server().requests("/pay").size(), 1u);
    EXPECT_EQ(server().last_request("/pay").member("accId"), "880012345678");
    EXPECT_EQ(server().last_request("/pay").plain("payPwd"), "");
    EXPECT_EQ(g_softposInterface.pay_password, "");
}

// The query: an empty input, a found member with the OK and cancel keys, a granted order's
// points (OK then only closes); a refused grant hides every key but the close key.
TEST_F(MembershipTest, TheQueryFindsTheMemberAndGrantsThePoints) {
    g_payResp.mer_ord_date = "20261226";
    g_payResp.pay_seq = "SEQ0009";
    server().push_reply("/order_bonus", fakegw::Reply::result("0000", "积分已发放"));
    Query query(nullptr, 1);
    Script script;
    script.on(Query::kTemplateId, [](Dialog& d) {
        EXPECT_EQ(d.text(Query::kTitleBarId), gbk("   Ombrix - 会员信息"));
        EXPECT_FALSE(d.visible(IDOK));
        EXPECT_FALSE(d.visible(IDCANCEL));
        d.click(Query::kQueryId);
        EXPECT_EQ(d.text(Query::kInfoId), gbk("\n请输入会员卡信息！"));
        d.set_text(Query::kInputId, CString("13800000001"));
        d.press(WXK_RETURN, Query::kInputId); // the query key is the default
        EXPECT_EQ(d.text(Query::kInfoId), gbk("会员：张三 积分：100"));
        EXPECT_TRUE(d.visible(IDOK));
        EXPECT_TRUE(d.visible(IDCANCEL));
        d.screenshot("member query");
        d.click(IDOK); // grants
        EXPECT_EQ(d.text(Query::kInfoId), gbk("积分已发放"));
        EXPECT_FALSE(d.visible(Query::kQueryId));
        EXPECT_FALSE(d.visible(Query::kClearId));
        EXPECT_TRUE(d.visible(IDOK));
        d.click(IDOK); // closes
    });
    EXPECT_EQ(query.DoModal(), IDOK);
    EXPECT_FALSE(query.points_mode());
    fakegw::RecordedRequest bonus = server().last_request("/order_bonus");
    EXPECT_EQ(bonus.member("ordSeq"), "SEQ0009");
    EXPECT_EQ(bonus.member("userId"), "U0001");
    EXPECT_EQ(server().last_request("/mbr_get_member_info").member("accNo"), "13800000001");
}

TEST_F(MembershipTest, ARefusedGrantLeavesOnlyTheCloseKey) {
    server().push_reply("/mbr_get_member_info", fakegw::Reply::result("6001", "会员已注销"));
    server().push_reply("/order_bonus", fakegw::Reply::result("7001", "订单已积分"));
    Query query(nullptr, 1);
    Script script;
    script.on(Query::kTemplateId, [](Dialog& d) {
        d.set_text(Query::kInputId, CString("13800000001"));
        d.click(Query::kQueryId);
        EXPECT_EQ(d.text(Query::kInfoId), gbk("\n\n会员已注销"));
        EXPECT_FALSE(d.visible(IDOK));
        d.click(Query::kQueryId); // found this time
        EXPECT_TRUE(d.visible(IDOK));
        d.click(IDOK);
        EXPECT_EQ(d.text(Query::kInfoId), gbk("\n\n订单已积分"));
        for (int id : {Query::kQueryId, Query::kClearId, IDOK, IDCANCEL}) {
            EXPECT_FALSE(d.visible(id)) << id;
        }
        d.click(Query::kCloseId);
    });
    EXPECT_EQ(query.DoModal(), IDCANCEL);
}

} // namespace
