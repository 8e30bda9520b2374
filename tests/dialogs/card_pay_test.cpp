// The card and Wanda payment dialogs against the test gateway server: their rows of the
// dispatcher from a gateway key, the validations, the certificate check with its countdown
// (timer ticks injected), the card mode paying with the reply's number, and a check without a
// reply that pays nothing.

#include "dialogs/dialogs.h"
#include "platform/ui/ui.h"
#include "service/service.h"
#include "tests/dialogs/cashier_support.h"
#include "tests/service/host_recorder.h"

using cashier_test::CashierTest;
using cashier_test::expect_countdown_runs_out;
using cashier_test::expect_message;
using cashier_test::gate;
using cashier_test::run_channel;
using cashier_test::screen_layout;
using cashier_test::user_error;
using ui_rig::Dialog;
using ui_rig::gbk;
using ui_rig::Script;

namespace {


class CardPayTest : public CashierTest {};

// "0057": cancelled, the owner stays open; "0028": the owner ends whatever the dialog did.
TEST_F(CardPayTest, TheCardRowsOfTheDispatcher) {
    const ChannelLayout& l = screen_layout();
    g_gateList = {gate("0057", "03"), gate("0028", "03")};
    bool open_after_card = false;
    Script script;
    script.on(l.template_id, [&l](Dialog& d) { d.click(l.first_key_id); });
    script.on(CDlgCardPay::kTemplateId, [](Dialog& d) {
        d.screenshot("card payment");
        EXPECT_EQ(d.text(CDlgCardPay::kTitleId), gbk("刷卡支付"));
        d.click(IDCANCEL);
    });
    script.on(l.template_id, [&](Dialog& d) {
        open_after_card = !platform::ui::DialogProbe::ending(d.get());
        d.click(l.first_key_id + 1);
    });
    script.on(CDlgWandaPay::kTemplateId, [](Dialog& d) {
        d.screenshot("wanda payment");
        d.click(IDCANCEL);
    });
    EXPECT_EQ(run_channel(), kChannelDone);
    EXPECT_TRUE(open_after_card);
    EXPECT_TRUE(server().requests("/pay").empty());
}

// The card dialog: an empty card number, a five-character password refused, a seventh
// character cut; then a payment with the typed card and password, and the owner ends.
TEST_F(CardPayTest, TheCardDialogValidatesThenPays) {
    const ChannelLayout& l = screen_layout();
    g_gateList = {gate("0031", "03")};
    Script script;
    script.on(l.template_id, [&l](Dialog& d) { d.click(l.first_key_id); });
    script.on(CDlgCardPay::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    user_error(script, "卡号不能为空");
    script.on(CDlgCardPay::kTemplateId, [](Dialog& d) {
        d.set_text(CDlgCardPay::kCardId, CString("6222000011112222"));
        d.type(CDlgCardPay::kPasswordId, CString("12345"));
        d.press(WXK_RETURN, CDlgCardPay::kPasswordId);
    });
    user_error(script, "密码位数不正确，请重新输入");
    script.on(CDlgCardPay::kTemplateId, [](Dialog& d) {
        EXPECT_EQ(d.text(CDlgCardPay::kPasswordId), CString());
        EXPECT_EQ(d.text(CDlgCardPay::kCardId), CString("6222000011112222"));
        d.type(CDlgCardPay::kPasswordId, CString("6543210"));
        EXPECT_EQ(d.text(CDlgCardPay::kPasswordId), CString("654321"));
        d.click(IDOK);
    });
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    EXPECT_EQ(run_channel(), kChannelDone);
    ASSERT_EQ(server().requests("/pay").size(), 1u);
    fakegw::RecordedRequest pay = server().last_request("/pay");
    EXPECT_EQ(pay.member("accId"), "6222000011112222");
    EXPECT_EQ(pay.plain("payPwd"), "654321");
    EXPECT_EQ(pay.member("gateId"), "0031");
}

class WandaTest : public CashierTest {
protected:
    void SetUp() override {
        CashierTest::SetUp();
        g_softposInterface.set_gateway(gate("0028", "03"));
    }
};

// ID mode: checks of the ID number, OK before any code, the get-code key locking the card
// mode, the countdown from 59s to 0s and the key back on the 61st tick, then the payment with
// the reply's card number and the SMS code.
TEST_F(WandaTest, IdModeCountsDownThenPaysWithTheRepliesNumber) {
    server().push_reply("/wanda_check_cert", fakegw::Reply().set("shangbaoNo", "SB0042"));
    CDlgWandaPay wanda(nullptr);
    Script script;
    script.on(CDlgWandaPay::kTemplateId, [](Dialog& d) {
        EXPECT_EQ(d.text(CDlgWandaPay::kTitleId), gbk("万达支付"));
        EXPECT_TRUE(d.visible(CDlgWandaPay::kIdNumberId));
        EXPECT_FALSE(d.visible(CDlgWandaPay::kCardNumberId));
        EXPECT_FALSE(d.visible(CDlgWandaPay::kCountdownId));
        d.click(CDlgWandaPay::kGetCodeId);
    });
    user_error(script, "身份证不可以为空");
    script.on(CDlgWandaPay::kTemplateId, [](Dialog& d) {
        d.set_text(CDlgWandaPay::kIdNumberId, CString("1101011990010112")); // 16
        d.click(CDlgWandaPay::kGetCodeId);
    });
    user_error(script, "输入正确的身份信息");
    script.on(CDlgWandaPay::kTemplateId, [](Dialog& d) {
        d.set_text(CDlgWandaPay::kSmsCodeId, CString("123456"));
        d.click(IDOK);
    });
    user_error(script, "请先获取验证码后再支付");
    script.on(CDlgWandaPay::kTemplateId, [&wanda](Dialog& d) {
        d.set_text(CDlgWandaPay::kIdNumberId, CString("110101199001011234")); // 18
        d.click(CDlgWandaPay::kGetCodeId);
        EXPECT_FALSE(d.enabled(CDlgWandaPay::kCardModeId));
        expect_countdown_runs_out(d, CDlgWandaPay::kCountdownTimer, CDlgWandaPay::kCountdownId,
                                  CDlgWandaPay::kGetCodeId, "wanda countdown");
        EXPECT_EQ(wanda.countdown(), 60);
        EXPECT_FALSE(d.enabled(CDlgWandaPay::kCardModeId)); // locked for good
        d.click(IDOK);
    });
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    EXPECT_EQ(wanda.DoModal(), kWandaAttempted);
    fakegw::RecordedRequest check = server().last_request("/wanda_check_cert");
    EXPECT_EQ(check.member("certNo"), "110101199001011234");
    EXPECT_EQ(check.member("certType"), "01");
    EXPECT_FALSE(check.has("name"));
    ASSERT_EQ(server().requests("/pay").size(), 1u);
    fakegw::RecordedRequest pay = server().last_request("/pay");
    EXPECT_EQ(pay.member("accId"), "SB0042");
    EXPECT_EQ(pay.plain("payPwd"), "123456");
}

// A refused check gives the key back at once with the server's code and text.
TEST_F(WandaTest, ARefusedCheckGivesTheKeyBack) {
    server().push_reply("/wanda_check_cert", fakegw::Reply::result("4001", "证件不存在"));
    CDlgWandaPay wanda(nullptr);
    Script script;
    script.on(CDlgWandaPay::kTemplateId, [](Dialog& d) {
        d.set_text(CDlgWandaPay::kIdNumberId, CString("110101199001011"));
        d.click(CDlgWandaPay::kGetCodeId);
    });
    script.on(CDlgFailure::kTemplateId, [](Dialog& box) {
        EXPECT_EQ(box.text(CDlgFailure::kReasonId), gbk("证件不存在"));
        box.click(IDOK);
    });
    script.on(CDlgWandaPay::kTemplateId, [](Dialog& d) {
        EXPECT_TRUE(d.visible(CDlgWandaPay::kGetCodeId));
        EXPECT_FALSE(d.timer_running(CDlgWandaPay::kCountdownTimer));
        d.press(WXK_ESCAPE);
    });
    EXPECT_EQ(wanda.DoModal(), IDCANCEL);
    EXPECT_TRUE(server().requests("/pay").empty());
}

// Card mode: a refused check keeps the dialog open; an accepted one pays with the reply's
// number, not the typed one.
TEST_F(WandaTest, CardModePaysWithTheRepliesNumber) {
    server().push_reply("/wanda_check_cert", fakegw::Reply::result("4002", "卡号无效"));
    server().push_reply("/wanda_check_cert", fakegw::Reply().set("shangbaoNo", "SB0777"));
    CDlgWandaPay wanda(nullptr);
    Script script;
    script.on(CDlgWandaPay::kTemplateId, [](Dialog& d) {
        d.click(CDlgWandaPay::kCardModeId);
        EXPECT_TRUE(d.visible(CDlgWandaPay::kCardNumberId));
        EXPECT_FALSE(d.visible(CDlgWandaPay::kGetCodeId));
        d.click(IDOK);
    });
    user_error(script, "卡号不可为空");
    script.on(CDlgWandaPay::kTemplateId, [](Dialog& d) {
        d.set_text(CDlgWandaPay::kCardNumberId, CString("88880001"));
        d.click(IDOK);
    });
    user_error(script, "密码不可为空");
    script.on(CDlgWandaPay::kTemplateId, [](Dialog& d) {
        d.set_text(CDlgWandaPay::kPasswordId, CString("9999"));
        d.click(IDOK);
    });
    script.on(CDlgFailure::kTemplateId, [](Dialog& box) {
        EXPECT_EQ(box.text(CDlgFailure::kReasonId), gbk("卡号无效"));
        box.click(IDOK);
    });
    script.on(CDlgWandaPay::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    EXPECT_EQ(wanda.DoModal(), kWandaAttempted);
    ASSERT_EQ(server().requests("/pay").size(), 1u);
    EXPECT_EQ(server().last_request("/pay").member("accId"), "SB0777");
    EXPECT_EQ(server().last_request("/pay").plain("payPwd"), "9999");
}

// A check without a reply is never judged by an earlier customer's "0000": it says the
// request failed, starts no countdown and pays nothing, in both modes.
TEST_F(WandaTest, ACheckWithoutAReplyPaysNothing) {
    g_certCheckResp.result_code = "0000"; // an earlier customer's answer
    g_certCheckResp.shangbao_no = "SB-EARLIER";
    break_transport();
    CDlgWandaPay wanda(nullptr);
    int boxes = 0;
    auto request_failed = [&boxes](Dialog& box) {
        ++boxes;
        expect_message(box, "交易失败", "请求服务器错误，请联系管理员");
        box.click(IDOK);
    };
    Script script;
    script.on(CDlgWandaPay::kTemplateId, [](Dialog& d) {
        d.set_text(CDlgWandaPay::kIdNumberId, CString("110101199001011234"));
        d.click(CDlgWandaPay::kGetCodeId);
    });
    script.on(CDlgGeneralFailure::kTemplateId, request_failed);
    script.on(CDlgWandaPay::kTemplateId, [](Dialog& d) {
        EXPECT_FALSE(d.timer_running(CDlgWandaPay::kCountdownTimer));
        EXPECT_TRUE(d.visible(CDlgWandaPay::kGetCodeId));
        d.set_text(CDlgWandaPay::kSmsCodeId, CString("123456"));
        d.click(IDOK);
    });
    user_error(script, "请先获取验证码后再支付");
    script.on(CDlgWandaPay::kTemplateId, [](Dialog& d) { d.press(WXK_ESCAPE); });
    EXPECT_EQ(wanda.DoModal(), IDCANCEL);

    CDlgWandaPay card_mode(nullptr);
    g_certCheckResp.result_code = "0000";
    Script card_script;
    card_script.on(CDlgWandaPay::kTemplateId, [](Dialog& d) {
        d.click(CDlgWandaPay::kCardModeId);
        d.set_text(CDlgWandaPay::kCardNumberId, CString("88880001"));
        d.set_text(CDlgWandaPay::kPasswordId, CString("9999"));
        d.click(IDOK);
    });
    card_script.on(CDlgGeneralFailure::kTemplateId, request_failed);
    card_script.on(CDlgWandaPay::kTemplateId, [](Dialog& d) { d.press(WXK_ESCAPE); });
    EXPECT_EQ(card_mode.DoModal(), IDCANCEL);
    EXPECT_EQ(boxes, 2);
}

} // namespace
