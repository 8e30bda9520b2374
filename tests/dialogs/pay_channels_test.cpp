// The payment channels behind the main cashier dialog's gateway keys and cash key, driven
// from the dialog on the screen the test runs on against the test gateway server: which
// dialog each gateway code opens, the code the dialog then ends with, what the server got,
// the cash entry's keypad, the terminal chooser and its scrolling, the code entry and the
// payment password.

#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <json/json.h>
#include <ostream>
#include <string>
#include <vector>
#include <wx/window.h>

#include "dialogs/dialogs.h"
#include "platform/ui/ui.h"
#include "service/service.h"
#include "tests/dialogs/cashier_support.h"
#include "tests/service/host_recorder.h"

using cashier_test::answer_summary;
using cashier_test::CashierTest;
using cashier_test::click_key_on_open;
using cashier_test::expect_failure;
using cashier_test::expect_message;
using cashier_test::gate;
using cashier_test::run_channel;
using cashier_test::screen_layout;
using cashier_test::use_key_gateway;
using ui_rig::Dialog;
using ui_rig::gbk;
using ui_rig::Script;

namespace {

class PayChannelsTest : public CashierTest {};

// ---- POS pay of "0035" and "0042": "00" is a bad reply here, a failed request ends with 6 --

struct PosCase {
    const char* name;
    const char* gate_id;
    bool transport_fails;
    fakegw::Reply reply;
    int expected_dialog; // what the cashier sees after the key
    const char* text;    // its text (message text or failure reason)
    int end_code;
};

class PosPayTest : public PayChannelsTest, public ::testing::WithParamInterface<PosCase> {};

TEST_P(PosPayTest, ShowsTheOutcomeAndEndsTheOwner) {
    const PosCase& row = GetParam();
    use_key_gateway(row.gate_id);
    server().push_reply("/pay", row.reply);
    if (row.transport_fails) {
        break_transport();
    }
    Script script;
    click_key_on_open(script, row.gate_id);
    script.on(row.expected_dialog, [&row](Dialog& d) {
        d.screenshot(row.name);
        if (row.expected_dialog == CASHNOW::kTemplateId) {
            EXPECT_EQ(d.text(CASHNOW::kMainTextId), gbk("请在pos上完成刷卡支付"));
            d.click(IDCANCEL);
            return;
        }
        if (row.expected_dialog == CDlgFailure::kTemplateId) {
            expect_failure(d, row.text);
        } else {
            expect_message(d, "交易失败", row.text);
        }
        d.click(IDOK);
    });
    EXPECT_EQ(run_channel(), row.end_code);
    if (!row.transport_fails) {
        ASSERT_EQ(server().requests("/pay").size(), 1u);
        fakegw::RecordedRequest pay = server().last_request("/pay");
        EXPECT_EQ(pay.member("accId"), "default");
        EXPECT_EQ(pay.member("gateId"), row.gate_id);
    }
    EXPECT_EQ(g_softposInterface.acc_id, "default");
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, PosPayTest,
    ::testing::Values(
        PosCase{"in_progress", "0042", false, fakegw::Reply().set("payResultCode", "01"),
                CASHNOW::kTemplateId, "", kChannelDone},
        PosCase{"paid_at_once_is_a_bad_reply", "0035", false,
                fakegw::Reply().set("payResultCode", "00"), CDlgGeneralFailure::kTemplateId,
                "服务器返回参数不正确，请联系管理员", kChannelDone},
        PosCase{"refused", "0035", false, fakegw::Reply::result("3001", "商户未开通"),
                CDlgFailure::kTemplateId, "商户未开通", kChannelDone},
        PosCase{"failed", "0042", false,
                fakegw::Reply().set("payResultCode", "99").set("payResultDesc", "余额不足"),
                CDlgFailure::kTemplateId, "余额不足", kChannelDone},
        PosCase{"request_failed", "0035", true, fakegw::Reply(),
                CDlgGeneralFailure::kTemplateId, "请求服务器错误，请联系管理员",
                kChannelRequestFailed}),
    [](const ::testing::TestParamInfo<PosCase>& info) { return std::string(info.param.name); });

// ---- the code entry of gateways without a dialog of their own ----------------------------

// Any other code opens the code entry; cancelled, it leaves the owner open.
TEST_F(PayChannelsTest, AnUnknownGatewayOpensTheCodeEntryAndCancelLeavesTheOwnerOpen) {
    use_key_gateway("0099", "62\\d{17}");
    bool owner_open_after = false;
    Script script;
    click_key_on_open(script, "0099");
    script.on(CDlgBarcode::kTemplateId, [](Dialog& d) {
        d.screenshot("code entry");
        EXPECT_EQ(d.text(CDlgBarcode::kPromptId), gbk("请输入卡号或扫描条码"));
        d.click(IDCANCEL);
    });
    script.on(screen_layout().template_id, [&](Dialog& d) {
        owner_open_after = !platform::ui::DialogProbe::ending(d.get());
        d.press(WXK_ESCAPE);
    });
    EXPECT_EQ(run_channel(), IDCANCEL);
    EXPECT_TRUE(owner_open_after);
    EXPECT_TRUE(server().requests("/pay").empty());
}

// The code entry refuses an empty code and one the gateway's rule does not match whole
// (leaving no account behind), then pays a matching one and ends the owner with 1.
TEST_F(PayChannelsTest, TheCodeEntryRefusesThenPaysAMatchingCode) {
    use_key_gateway("0099", "62\\d{17}");
    g_softposInterface.set_acc_id(CString("stale"));
    std::string acc_after_refusal = "unset";
    Script script;
    click_key_on_open(script, "0099");
    script.on(CDlgBarcode::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    script.on(CDlgGeneralFailure::kTemplateId, [](Dialog& box) {
        expect_message(box, "用户错误", "条码不能为空");
        box.click(IDOK);
    });
    script.on(CDlgBarcode::kTemplateId, [](Dialog& d) {
        d.set_text(CDlgBarcode::kCodeId, CString("62123456789012345678")); // one too many
        d.press(WXK_RETURN, CDlgBarcode::kCodeId);
    });
    script.on(CDlgGeneralFailure::kTemplateId, [&](Dialog& box) {
        expect_message(box, "用户错误", "条码录入不正确，请录入正确条码");
        acc_after_refusal = g_softposInterface.acc_id;
        box.click(IDOK);
    });
    script.on(CDlgBarcode::kTemplateId, [](Dialog& d) {
        EXPECT_EQ(d.text(CDlgBarcode::kCodeId), CString());
        d.set_text(CDlgBarcode::kCodeId, CString("6212345678901234567"));
        d.click(IDOK);
    });
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    EXPECT_EQ(run_channel(), kChannelDone);
    EXPECT_EQ(acc_after_refusal, "");
    ASSERT_EQ(server().requests("/pay").size(), 1u);
    EXPECT_EQ(server().last_request("/pay").member("accId"), "6212345678901234567");
    EXPECT_EQ(server().last_request("/pay").member("gateId"), "0099");
}

// A "78" or "79" code refused for its length leaves no account behind.
TEST_F(PayChannelsTest, ACodeRefusedForItsLengthLeavesNoAccount) {
    use_key_gateway("0099", "7[89]\\d+");
    for (const char* code : {"781234567890123", "7912345678901234567"}) {
        SCOPED_TRACE(code);
        server().clear_requests();
        std::string acc_after = "unset";
        Script script;
        click_key_on_open(script, "0099");
        script.on(CDlgBarcode::kTemplateId, [code](Dialog& d) {
            d.set_text(CDlgBarcode::kCodeId, CString(code));
            d.click(IDOK);
        });
        script.on(CDlgGeneralFailure::kTemplateId, [&](Dialog& box) {
            expect_message(box, "用户错误", "条码录入不正确，请录入正确条码");
            acc_after = g_softposInterface.acc_id;
            box.click(IDOK);
        });
        script.on(CDlgBarcode::kTemplateId, [](Dialog& d) { d.click(IDCANCEL); });
        script.on(screen_layout().template_id, [](Dialog& d) { d.press(WXK_ESCAPE); });
        EXPECT_EQ(run_channel(), IDCANCEL);
        EXPECT_EQ(acc_after, "");
        EXPECT_TRUE(server().requests("/pay").empty());
    }
}

// "78" with 16 characters goes on to the password dialog, which refuses five characters,
// cuts a seventh and pays six; the code entry has ended with 5 whatever followed.
TEST_F(PayChannelsTest, A78CodeGoesToThePasswordDialogWhichTakesSixCharacters) {
    use_key_gateway("0099", "78\\d{14}");
    Script script;
    click_key_on_open(script, "0099");
    script.on(CDlgBarcode::kTemplateId, [](Dialog& d) {
        d.set_text(CDlgBarcode::kCodeId, CString("7812345678901234"));
        d.click(IDOK);
    });
    script.on(CKEYBOARD::kTemplateId, [](Dialog& d) {
        d.screenshot("payment password");
        EXPECT_EQ(d.text(CKEYBOARD::kPromptId), gbk("等待用户输入密码..."));
        d.type(CKEYBOARD::kPasswordId, CString("12345"));
        d.click(IDOK);
    });
    script.on(CDlgGeneralFailure::kTemplateId, [](Dialog& box) {
        expect_message(box, "用户错误", "密码位数不正确，请重新输入");
        box.click(IDOK);
    });
    script.on(CKEYBOARD::kTemplateId, [](Dialog& d) {
        EXPECT_EQ(d.text(CKEYBOARD::kPasswordId), CString());
        d.type(CKEYBOARD::kPasswordId, CString("6543217"));
        EXPECT_EQ(d.text(CKEYBOARD::kPasswordId), CString("654321"));
        d.set_text(CKEYBOARD::kPasswordId, CString("111111999")); // pasted
        EXPECT_EQ(d.text(CKEYBOARD::kPasswordId), CString("111111"));
        d.press(WXK_RETURN, CKEYBOARD::kPasswordId);
    });
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    EXPECT_EQ(run_channel(), kChannelDone);
    ASSERT_EQ(server().requests("/pay").size(), 1u);
    fakegw::RecordedRequest pay = server().last_request("/pay");
    EXPECT_EQ(pay.member("accId"), "7812345678901234");
    EXPECT_EQ(pay.plain("payPwd"), "111111");
}

// The main dialog's own "78" code of 16 characters opens the password dialog, which pays.
TEST_F(PayChannelsTest, TheMainDialogs78CodeOpensThePasswordDialog) {
    const ChannelLayout& l = screen_layout();
    Script script;
    script.on(l.template_id, [&l](Dialog& d) {
        d.set_text(l.code_id, CString("7812345678901234"));
        d.press(WXK_RETURN, l.code_id);
    });
    script.on(CKEYBOARD::kTemplateId, [](Dialog& d) {
        d.type(CKEYBOARD::kPasswordId, CString("246810"));
        d.click(IDOK);
    });
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    EXPECT_EQ(run_channel(), kChannelPaid);
    ASSERT_EQ(server().requests("/pay").size(), 1u);
    EXPECT_EQ(server().last_request("/pay").member("gateId"), "0078");
    EXPECT_EQ(server().last_request("/pay").plain("payPwd"), "246810");
}

// ---- cash ------------------------------------------------------------------------------

// The cash key: the entry over the main dialog, then a pay on "0025" with account "cash"
// whatever gateway was current, the pay-done dialog, and the owner ends with 1.
TEST_F(PayChannelsTest, TheCashKeyPaysOnTheCashGatewayWithAccountCash) {
    g_payOrder.ordAmt = "1000";
    g_softposInterface.set_gateway(gate("0011", "02", "13\\d{16}"));
    server().push_reply("/pay", fakegw::Reply().set("payResultCode", "00"));
    Script script;
    click_key_on_open(script, "");
    script.on(CDlgCashNew::kTemplateId, [](Dialog& d) {
        EXPECT_EQ(d.text(CDlgCashNew::kDueId), "10.00");
        EXPECT_EQ(d.text(CDlgCashNew::kChangeId), "");
        for (int key : {WXK_NUMPAD1, WXK_NUMPAD2, WXK_NUMPAD_DECIMAL, WXK_NUMPAD5}) {
            d.press(key);
        }
        EXPECT_EQ(d.text(CDlgCashNew::kReceivedId), "12.5");
        EXPECT_EQ(d.text(CDlgCashNew::kChangeId), "2.50");
        d.screenshot("cash entry");
        d.click(CDlgCashNew::kConfirmId);
    });
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    EXPECT_EQ(run_channel(), kChannelDone);
    ASSERT_EQ(server().requests("/pay").size(), 1u);
    fakegw::RecordedRequest pay = server().last_request("/pay");
    EXPECT_EQ(pay.member("gateId"), "0025");
    EXPECT_EQ(pay.member("accId"), "cash");
    EXPECT_EQ(pay.member("ordAmt"), "1000");
    std::vector<std::string> answers = answer_summary();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].substr(0, 11), "record 0000");
    EXPECT_EQ(answers[1], "json 0000");
}

// A pay reply held past a short time-out: the cash payment and the payment dialogs' pay step
// ask the order query once; paid shows the pay-done dialog, not paid today's failure.
class LostPayReplyChannelsTest : public PayChannelsTest {
protected:
    void SetUp() override {
        PayChannelsTest::SetUp();
        setenv("VEMTORA_HTTP_TIMEOUT_MS", "1500", 1);
        server().push_reply(
            "/pay",
            fakegw::Reply().set("payResultCode", "00").delay(std::chrono::milliseconds(5000)));
    }
    void TearDown() override {
        unsetenv("VEMTORA_HTTP_TIMEOUT_MS");
        PayChannelsTest::TearDown();
    }
};

TEST_F(LostPayReplyChannelsTest, CashPaidByTheQueryShowsThePayDoneDialog) {
    server().push_query_states({"00"});
    Script script;
    click_key_on_open(script, "");
    script.on(CDlgCashNew::kTemplateId, [](Dialog& d) { d.press(WXK_RETURN); });
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    EXPECT_EQ(run_channel(), kChannelDone);
    EXPECT_EQ(server().requests("/pay").size(), 1u);
    EXPECT_EQ(server().requests("/trans_query").size(), 1u);
    std::vector<std::string> answers = answer_summary();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].substr(0, 11), "record 0000");
    EXPECT_EQ(answers[1], "json 0000");
}

TEST_F(LostPayReplyChannelsTest, APasswordPayNotPaidByTheQueryFailsAsBefore) {
    server().push_query_states({"99"});
    Script script;
    const ChannelLayout& l = screen_layout();
    script.on(l.template_id, [&l](Dialog& d) {
        d.set_text(l.code_id, CString("7812345678901234"));
        d.press(WXK_RETURN, l.code_id);
    });
    script.on(CKEYBOARD::kTemplateId, [](Dialog& d) {
        d.type(CKEYBOARD::kPasswordId, CString("246810"));
        d.click(IDOK);
    });
    script.on(CDlgGeneralFailure::kTemplateId, [](Dialog& box) {
        expect_message(box, "交易失败", "请求服务器错误，请联系管理员");
        box.click(IDOK);
    });
    EXPECT_EQ(run_channel(), kChannelPaid);
    EXPECT_EQ(server().requests("/pay").size(), 1u);
    EXPECT_EQ(server().requests("/trans_query").size(), 1u);
    std::vector<std::string> answers = answer_summary();
    ASSERT_FALSE(answers.empty());
    for (const std::string& answer : answers) {
        EXPECT_EQ(answer.rfind("record 9999", 0) == 0 || answer == "json 9999", true) << answer;
    }
}

// Cancelling the entry closes the main dialog with the preset answer, without a payment; a
// cash pay in progress is a bad reply.
TEST_F(PayChannelsTest, CancelledCashEndsTheOwnerWithoutAPayAndInProgressIsABadReply) {
    Script cancel;
    click_key_on_open(cancel, "");
    cancel.on(CDlgCashNew::kTemplateId, [](Dialog& d) { d.press(WXK_ESCAPE); });
    EXPECT_EQ(run_channel(), kChannelDone);
    EXPECT_TRUE(server().requests("/pay").empty());
    EXPECT_EQ(answer_summary(), (std::vector<std::string>{"record 9999 ", "json 9999"}));

    g_hostAnswers.clear();
    server().push_reply("/pay", fakegw::Reply().set("payResultCode", "01"));
    Script pending;
    click_key_on_open(pending, "");
    pending.on(CDlgCashNew::kTemplateId, [](Dialog& d) { d.press(WXK_RETURN); });
    pending.on(CDlgGeneralFailure::kTemplateId, [](Dialog& box) {
        expect_message(box, "交易失败", "服务器返回参数不正确，请联系管理员");
        box.click(IDOK);
    });
    EXPECT_EQ(run_channel(), kChannelDone);
    EXPECT_EQ(server().requests("/pay").size(), 1u);
}

// The keypad as the cashier meets it in the dialog: the main keyboard's digits do nothing,
// backspace and delete edit, the change shows once the amount covers the due.
TEST_F(PayChannelsTest, TheCashEntryKeypad) {
    CDlgCashNew entry(1000, nullptr);
    Script script;
    script.on(CDlgCashNew::kTemplateId, [](Dialog& d) {
        d.press('1');
        d.press('5');
        EXPECT_EQ(d.text(CDlgCashNew::kReceivedId), "");
        d.press(WXK_NUMPAD9);
        EXPECT_EQ(d.text(CDlgCashNew::kChangeId), ""); // 9 yuan do not cover 10
        d.press(WXK_BACK);
        d.press(WXK_NUMPAD1);
        d.press(WXK_NUMPAD0);
        EXPECT_EQ(d.text(CDlgCashNew::kChangeId), "0.00");
        d.press(WXK_DELETE);
        EXPECT_EQ(d.text(CDlgCashNew::kReceivedId), "");
        d.press(WXK_ESCAPE);
    });
    EXPECT_EQ(entry.DoModal(), IDCANCEL);
}

// ---- the bank-card terminal channel ------------------------------------------------------

Json::Value terminals(int count) {
    Json::Value list(Json::arrayValue);
    for (int i = 1; i <= count; ++i) {
        Json::Value term(Json::objectValue);
        term["pushUserId"] = "pos-" + std::to_string(i);
        term["mobile"] = "1390000000" + std::to_string(i);
        list.append(term);
    }
    return list;
}

// The list's own mouse events over one item: move there, press, release.
void click_terminal(Dialog& d, int index) {
    auto& chooser = dynamic_cast<CDlgTerminalSelect&>(d.get());
    wxWindow* list = chooser.list().window();
    ASSERT_NE(list, nullptr);
    wxPoint at = chooser.list().item_rect(index).GetPosition() + wxPoint(20, 5);
    for (wxEventType type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(event);
    }
}

TEST_F(PayChannelsTest, OneTerminalNeedsNoChooser) {
    use_key_gateway("0061");
    server().push_reply("/bankcard_get_term_list",
                        fakegw::Reply().set_json_text("termList", terminals(1)));
    Script script;
    click_key_on_open(script, "0061");
    script.on(CASHNOW::kTemplateId, [](Dialog& d) { d.click(IDCANCEL); });
    EXPECT_EQ(run_channel(), kChannelDone);
    ASSERT_EQ(server().requests("/bankcard_create_order").size(), 1u);
    fakegw::RecordedRequest order = server().last_request("/bankcard_create_order");
    EXPECT_EQ(order.member("pushUserId"), "pos-1");
    EXPECT_EQ(order.member("gateId"), "0061");
    EXPECT_EQ(order.member("merOrdId"), "ORD0001");
    EXPECT_EQ(order.member("ordAmt"), "1250");
    fakegw::RecordedRequest list = server().last_request("/bankcard_get_term_list");
    EXPECT_EQ(list.member("merId"), "M0001");
    EXPECT_EQ(list.member("merDepId"), "D01");
}

// Three terminals: the chooser lists their mobile texts in reply order; a click on the
// second sends its push user id, and the wait counts "0024" as still paying.
TEST_F(PayChannelsTest, TheChooserSendsTheSecondTerminal) {
    use_key_gateway("0062");
    server().push_reply("/bankcard_get_term_list",
                        fakegw::Reply().set_json_text("termList", terminals(3)));
    server().push_query_states({"0024", "00"});
    Script script;
    click_key_on_open(script, "0062");
    script.on(CDlgTerminalSelect::kTemplateId, [](Dialog& d) {
        auto& chooser = dynamic_cast<CDlgTerminalSelect&>(d.get());
        EXPECT_EQ(chooser.list().count(), 3);
        EXPECT_EQ(d.text(CDlgTerminalSelect::kHeadlineId), gbk("终端信息"));
        d.screenshot("terminal chooser");
        click_terminal(d, 1);
    });
    script.on(CASHNOW::kTemplateId, [](Dialog& d) {
        d.tick(CASHNOW::kQueryTimer); // "0024": still paying
        d.tick(CASHNOW::kQueryTimer); // "00"
    });
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    EXPECT_EQ(run_channel(), kChannelDone);
    ASSERT_EQ(server().requests("/bankcard_create_order").size(), 1u);
    EXPECT_EQ(server().last_request("/bankcard_create_order").member("pushUserId"), "pos-2");
}

// The chooser: a click on the third name gives 2 (the dialog closed by its close message);
// Enter without a mouse move gives -1; the close key leaves -1.
TEST_F(PayChannelsTest, TheChoosersSelection) {
    std::vector<CString> names = {CString("A"), CString("B"), CString("C")};
    {
        CDlgTerminalSelect chooser(nullptr);
        chooser.set_terminals(names);
        Script script;
        script.on(CDlgTerminalSelect::kTemplateId, [](Dialog& d) { click_terminal(d, 2); });
        EXPECT_EQ(chooser.DoModal(), IDCANCEL);
        EXPECT_EQ(chooser.get_selection(), 2);
    }
    {
        CDlgTerminalSelect chooser(nullptr);
        chooser.set_terminals(names);
        Script script;
        script.on(CDlgTerminalSelect::kTemplateId,
                  [](Dialog& d) { d.press(WXK_RETURN, CDlgTerminalSelect::kListId); });
        EXPECT_EQ(chooser.DoModal(), IDOK);
        EXPECT_EQ(chooser.get_selection(), -1);
    }
    {
        CDlgTerminalSelect chooser(nullptr);
        chooser.set_terminals(names);
        Script script;
        script.on(CDlgTerminalSelect::kTemplateId, [](Dialog& d) { d.click(IDCANCEL); });
        EXPECT_EQ(chooser.DoModal(), IDCANCEL);
        EXPECT_EQ(chooser.get_selection(), -1);
    }
}

// ---- the chooser's scrolling: more terminals than the four rows in view -----------------

wxWindow* list_window(Dialog& d) {
    return dynamic_cast<CDlgTerminalSelect&>(d.get()).list().window();
}

// A point in the r-th row in view (from 0), left of its text.
wxPoint row_point(Dialog& d, int row) {
    const int height = dynamic_cast<CDlgTerminalSelect&>(d.get()).list().item_height();
    return wxPoint(20, row * height + height / 2);
}

void list_mouse(Dialog& d, wxEventType type, const wxPoint& at) {
    wxWindow* list = list_window(d);
    ASSERT_NE(list, nullptr);
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(event);
}

// The mouse moves to a point of the list, goes down and up there.
void click_at(Dialog& d, const wxPoint& at) {
    for (wxEventType type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        list_mouse(d, type, at);
    }
}

// The wheel over the list's second row: notches > 0 turn it towards the user (down).
void wheel(Dialog& d, int notches) {
    wxWindow* list = list_window(d);
    ASSERT_NE(list, nullptr);
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.SetPosition(row_point(d, 1));
    event.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    event.m_wheelRotation = -120 * notches;
    event.m_wheelDelta = 120;
    event.m_linesPerAction = 3;
    event.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(event);
}

// What the list's vertical scroll bar sends when it is moved.
void scroll_bar(Dialog& d, wxEventType type, int position = 0) {
    wxWindow* list = list_window(d);
    ASSERT_NE(list, nullptr);
    wxScrollWinEvent event(type, position, wxVERTICAL);
    event.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(event);
}

int bar_position(Dialog& d) {
    return list_window(d)->GetScrollPos(wxVERTICAL);
}

// The colour the screen shows at a point of the list.
wxColour list_pixel(Dialog& d, const wxPoint& at) {
    const wxPoint in_dialog =
        list_window(d)->ClientToScreen(at) - d.get().GetWindow()->GetScreenPosition();
    return d.pixel(in_dialog.x, in_dialog.y);
}

// Six terminals: the wheel brings the last two into view and a click on the last row in
// view sends the sixth terminal's push user id.
TEST_F(PayChannelsTest, TheChooserScrollsToTheSixthTerminal) {
    use_key_gateway("0061");
    server().push_reply("/bankcard_get_term_list",
                        fakegw::Reply().set_json_text("termList", terminals(6)));
    server().push_query_states({"00"});
    Script script;
    click_key_on_open(script, "0061");
    script.on(CDlgTerminalSelect::kTemplateId, [](Dialog& d) {
        EXPECT_EQ(dynamic_cast<CDlgTerminalSelect&>(d.get()).list().count(), 6);
        wxWindow* list = list_window(d);
        EXPECT_EQ(list->GetScrollRange(wxVERTICAL), 6);
        EXPECT_EQ(list->GetScrollThumb(wxVERTICAL), 4); // the rows in view
        EXPECT_EQ(bar_position(d), 0);
        wheel(d, 1);
        EXPECT_EQ(bar_position(d), 2);
        d.screenshot("terminal chooser scrolled");
        click_at(d, row_point(d, 3));
    });
    script.on(CASHNOW::kTemplateId, [](Dialog& d) { d.tick(CASHNOW::kQueryTimer); });
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    EXPECT_EQ(run_channel(), kChannelDone);
    ASSERT_EQ(server().requests("/bankcard_create_order").size(), 1u);
    EXPECT_EQ(server().last_request("/bankcard_create_order").member("pushUserId"), "pos-6");
}

struct ScrollCase {
    const char* name;
    int terminals;
    std::function<void(Dialog&)> act; // ends the dialog
    int end_code;
    int selection;
};

void PrintTo(const ScrollCase& row, std::ostream* out) {
    *out << row.name;
}

class ChooserScrollTest : public PayChannelsTest,
                          public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ChooserScrollTest, ChoosesTheRowInView) {
    const ScrollCase& row = GetParam();
    std::vector<CString> names;
    for (int i = 1; i <= row.terminals; ++i) {
        names.push_back(CString("T" + std::to_string(i)));
    }
    CDlgTerminalSelect chooser(nullptr);
    chooser.set_terminals(names);
    Script script;
    script.on(CDlgTerminalSelect::kTemplateId, [&row](Dialog& d) { row.act(d); });
    EXPECT_EQ(chooser.DoModal(), row.end_code);
    EXPECT_EQ(chooser.get_selection(), row.selection);
}

// Checks the bar's position, then acts.
std::function<void(Dialog&)> then(int position, std::function<void(Dialog&)> last) {
    return [position, last](Dialog& d) {
        EXPECT_EQ(bar_position(d), position);
        last(d);
    };
}

void keys(Dialog& d, std::initializer_list<int> codes) {
    for (int code : codes) {
        d.press(code, CDlgTerminalSelect::kListId);
    }
}

const auto kEnter = [](Dialog& d) { d.press(WXK_RETURN, CDlgTerminalSelect::kListId); };

INSTANTIATE_TEST_SUITE_P(
    Ways, ChooserScrollTest,
    ::testing::Values(
        ScrollCase{"wheel_then_click_the_last_row", 6,
                   [](Dialog& d) {
                       wheel(d, 1);
                       then(2, [](Dialog& d) { click_at(d, row_point(d, 3)); })(d);
                   },
                   IDCANCEL, 5},
        // the mouse stays where it was: the press chooses the row now under it
        ScrollCase{"wheel_under_a_still_mouse", 6,
                   [](Dialog& d) {
                       list_mouse(d, wxEVT_MOTION, row_point(d, 0));
                       wheel(d, 1);
                       then(2, [](Dialog& d) { click_at(d, row_point(d, 0)); })(d);
                   },
                   IDCANCEL, 2},
        ScrollCase{"wheel_down_and_back_up", 6,
                   [](Dialog& d) {
                       wheel(d, 2);
                       wheel(d, -1);
                       then(0, [](Dialog& d) { click_at(d, row_point(d, 1)); })(d);
                   },
                   IDCANCEL, 1},
        ScrollCase{"bar_thumb_dragged", 6,
                   [](Dialog& d) {
                       scroll_bar(d, wxEVT_SCROLLWIN_THUMBTRACK, 1);
                       scroll_bar(d, wxEVT_SCROLLWIN_THUMBRELEASE, 1);
                       then(1, [](Dialog& d) { click_at(d, row_point(d, 0)); })(d);
                   },
                   IDCANCEL, 1},
        ScrollCase{"bar_lines_down_stop_at_the_end", 6,
                   [](Dialog& d) {
                       for (int i = 0; i < 3; ++i) {
                           scroll_bar(d, wxEVT_SCROLLWIN_LINEDOWN);
                       }
                       then(2, [](Dialog& d) { click_at(d, row_point(d, 2)); })(d);
                   },
                   IDCANCEL, 4},
        ScrollCase{"bar_page_down_and_up", 6,
                   [](Dialog& d) {
                       scroll_bar(d, wxEVT_SCROLLWIN_PAGEDOWN);
                       EXPECT_EQ(bar_position(d), 2);
                       scroll_bar(d, wxEVT_SCROLLWIN_PAGEUP);
                       then(0, [](Dialog& d) { click_at(d, row_point(d, 1)); })(d);
                   },
                   IDCANCEL, 1},
        ScrollCase{"bar_to_the_bottom_then_a_move_and_enter", 6,
                   [](Dialog& d) {
                       scroll_bar(d, wxEVT_SCROLLWIN_BOTTOM);
                       list_mouse(d, wxEVT_MOTION, row_point(d, 1));
                       then(2, kEnter)(d);
                   },
                   IDOK, 3},
        ScrollCase{"down_keys_keep_the_selection_in_view", 6,
                   [](Dialog& d) {
                       keys(d, {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN,
                                WXK_DOWN});
                       const wxColour selected =
                           platform::ui::colour_from_colorref(CHoverListBox::kSelectedBack);
                       EXPECT_EQ(list_pixel(d, wxPoint(6, row_point(d, 3).y)), selected);
                       EXPECT_EQ(list_pixel(d, wxPoint(6, row_point(d, 0).y)), *wxWHITE);
                       d.screenshot("sixth terminal by keys");
                       then(2, kEnter)(d);
                   },
                   IDOK, 5},
        ScrollCase{"end_then_up_keys", 6,
                   [](Dialog& d) {
                       keys(d, {WXK_END, WXK_UP, WXK_UP, WXK_UP, WXK_UP});
                       then(1, kEnter)(d);
                   },
                   IDOK, 1},
        ScrollCase{"page_down_then_home", 6,
                   [](Dialog& d) {
                       keys(d, {WXK_DOWN, WXK_PAGEDOWN});
                       EXPECT_EQ(bar_position(d), 1);
                       keys(d, {WXK_HOME});
                       then(0, kEnter)(d);
                   },
                   IDOK, 0},
        // with all rows in view nothing scrolls
        ScrollCase{"three_terminals_stay_put", 3,
                   [](Dialog& d) {
                       wheel(d, 1);
                       scroll_bar(d, wxEVT_SCROLLWIN_BOTTOM);
                       keys(d, {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN});
                       then(0, [](Dialog& d) { click_at(d, row_point(d, 2)); })(d);
                   },
                   IDCANCEL, 2}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) {
        return std::string(info.param.name);
    });

// What stops the channel before the order (the owner stays open) and what follows it (the
// owner ends with 1).
struct TerminalCase {
    const char* name;
    fakegw::Reply list;
    bool choose_none; // close the chooser
    fakegw::Reply order;
    int expected_dialog;
    const char* text;
    bool order_sent;
};

class TerminalChannelTest : public PayChannelsTest,
                            public ::testing::WithParamInterface<TerminalCase> {};

TEST_P(TerminalChannelTest, StopsOrEndsTheOwner) {
    const TerminalCase& row = GetParam();
    use_key_gateway("0061");
    server().push_reply("/bankcard_get_term_list", row.list);
    server().push_reply("/bankcard_create_order", row.order);
    bool owner_open_after = false;
    Script script;
    click_key_on_open(script, "0061");
    if (row.choose_none) {
        script.on(CDlgTerminalSelect::kTemplateId, [](Dialog& d) { d.click(IDCANCEL); });
    } else {
        script.on(row.expected_dialog, [&row](Dialog& box) {
            if (row.expected_dialog == CDlgFailure::kTemplateId) {
                expect_failure(box, row.text);
            } else {
                expect_message(box, row.order_sent ? "交易失败" : "用户错误", row.text);
            }
            box.click(IDOK);
        });
    }
    if (!row.order_sent) {
        script.on(screen_layout().template_id, [&](Dialog& d) {
            owner_open_after = !platform::ui::DialogProbe::ending(d.get());
            d.press(WXK_ESCAPE);
        });
    }
    const int code = run_channel();
    EXPECT_EQ(code, row.order_sent ? kChannelDone : IDCANCEL);
    EXPECT_EQ(owner_open_after, !row.order_sent);
    EXPECT_EQ(server().requests("/bankcard_create_order").size(), row.order_sent ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TerminalChannelTest,
    ::testing::Values(
        TerminalCase{"no_terminal", fakegw::Reply().set_json_text("termList", terminals(0)),
                     false, fakegw::Reply(), CDlgGeneralFailure::kTemplateId,
                     "未查到登录状态的pos终端", false},
        TerminalCase{"chooser_closed", fakegw::Reply().set_json_text("termList", terminals(3)),
                     true, fakegw::Reply(), 0, "", false},
        TerminalCase{"order_paid_at_once_is_a_bad_reply",
                     fakegw::Reply().set_json_text("termList", terminals(1)), false,
                     fakegw::Reply().set("ordStat", "00"), CDlgGeneralFailure::kTemplateId,
                     "服务器返回参数不正确，请联系管理员", true},
        TerminalCase{"order_failed", fakegw::Reply().set_json_text("termList", terminals(1)),
                     false,
                     fakegw::Reply().set("ordStat", "99").set("resultDesc", "终端离线"),
                     CDlgFailure::kTemplateId, "终端离线", true}),
    [](const ::testing::TestParamInfo<TerminalCase>& info) {
        return std::string(info.param.name);
    });

// ---- the refund confirmation ------------------------------------------------------------

TEST_F(PayChannelsTest, TheRefundConfirmationShowsTheOrderAndItsAmounts) {
    struct Row {
        const char* fen;
        const char* shown;
    };
    for (const Row& row : {Row{"5", "￥ 0.05"}, Row{"50", "￥ 0.50"}, Row{"150", "￥ 1.50"},
                           Row{"", "￥ 0.00"}, Row{"12x45", "￥ 12x.45"}}) {
        SCOPED_TRACE(row.fen);
        EXPECT_EQ(refund_yuan_text(row.fen), gbk(row.shown));
    }
    g_refundReq.mer_ord_id = "ORD0001";
    g_refundReq.ord_amt = "1250";
    g_refundReq.refund_amt = "50";
    for (int key : {IDOK, IDCANCEL}) {
        CDlgRefundConfirm confirm(nullptr);
        Script script;
        script.on(CDlgRefundConfirm::kTemplateId, [key](Dialog& d) {
            EXPECT_EQ(d.text(CDlgRefundConfirm::kHeadlineId), gbk("申请退款"));
            EXPECT_EQ(d.text(CDlgRefundConfirm::kOrderIdId), "ORD0001");
            EXPECT_EQ(d.text(CDlgRefundConfirm::kOrderAmountId), gbk("￥ 12.50"));
            EXPECT_EQ(d.text(CDlgRefundConfirm::kRefundAmountId), gbk("￥ 0.50"));
            d.screenshot("refund confirmation");
            d.click(key);
        });
        EXPECT_EQ(confirm.DoModal(), key);
    }
}

} // namespace
