// The on-site collection dialog against the test gateway server: the mobile number's checks
// and its edit, the remark on the wire, the outcomes, and the main cashier dialog's answer
// after its on-site key.

#include <json/json.h>

#include "dialogs/dialogs.h"
#include "service/service.h"
#include "tests/dialogs/cashier_support.h"
#include "tests/service/host_recorder.h"

using cashier_test::answer_summary;
using cashier_test::click_key_on_open;
using cashier_test::expect_message;
using cashier_test::last_json_members;
using cashier_test::run_channel;
using cashier_test::use_key_gateway;
using ui_rig::Dialog;
using ui_rig::gbk;
using ui_rig::Script;

namespace {

class OnsiteTest : public cashier_test::CashierTest {};

void fill(Dialog& d, const char* mobile, const char* remark_utf8) {
    d.set_text(DialogOnsite::kMobileId, CString(mobile));
    d.set_text(DialogOnsite::kRemarkId, gbk(remark_utf8));
}

TEST_F(OnsiteTest, TheMobileNumberRule) {
    struct Row {
        const char* text;
        bool valid;
    };
    for (const Row& row : {Row{"13800138000", true}, Row{"19999999999", true},
                           Row{"1380013800", false}, Row{"138001380001", false},
                           Row{"23800138000", false}, Row{"1380013800a", false},
                           Row{"1380 138000", false}, Row{"", false}}) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(is_valid_mobile(row.text), row.valid);
    }
}

// An invalid number keeps the dialog open and sends nothing; a twelfth digit goes at once.
TEST_F(OnsiteTest, AnInvalidMobileKeepsTheDialogOpen) {
    Script script;
    for (const char* mobile : {"1380013800", "23800138000", "1380013800a"}) {
        script.on(DialogOnsite::kTemplateId, [mobile](Dialog& d) {
            fill(d, mobile, "");
            d.click(DialogOnsite::kSubmitId);
        });
        script.on(CDlgGeneralFailure::kTemplateId, [](Dialog& box) {
            expect_message(box, "用户错误", "手机号码输入有误！");
            box.click(IDOK);
        });
    }
    script.on(DialogOnsite::kTemplateId, [](Dialog& d) {
        d.set_text(DialogOnsite::kMobileId, CString());
        d.type(DialogOnsite::kMobileId, CString("138001380009"));
        EXPECT_EQ(d.text(DialogOnsite::kMobileId), CString("13800138000"));
        d.screenshot("on-site collection");
        d.click(DialogOnsite::kCancelId);
    });
    DialogOnsite dialog(nullptr);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(server().requests("/smsk_create_order").empty());
}

// What the server answers and what the cashier sees; the dialog closes with IDOK in each case.
struct OutcomeCase {
    const char* name;
    fakegw::Reply reply;
    bool no_reply;
    const char* remark; // UTF-8 as typed
    int expected_dialog;
    const char* title;
    const char* text;
};

void PrintTo(const OutcomeCase& row, std::ostream* out) {
    *out << row.name;
}

class OnsiteOutcomeTest : public OnsiteTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OnsiteOutcomeTest, ShowsTheOutcomeAndCloses) {
    const OutcomeCase& row = GetParam();
    server().push_reply("/smsk_create_order", row.reply);
    if (row.no_reply) {
        break_transport();
    }
    Script script;
    script.on(DialogOnsite::kTemplateId, [&row](Dialog& d) {
        fill(d, "13800138000", row.remark);
        d.press(WXK_RETURN, DialogOnsite::kRemarkId); // the default key: submit
    });
    script.on(row.expected_dialog, [&row](Dialog& d) {
        d.screenshot(row.name);
        if (row.expected_dialog == CDlgSuccess::kTemplateId) {
            EXPECT_EQ(d.text(CDlgSuccess::kTextId), gbk(row.text));
        } else {
            expect_message(d, row.title, row.text);
        }
        d.click(IDOK);
    });
    DialogOnsite dialog(nullptr);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    if (row.no_reply) {
        return;
    }
    ASSERT_EQ(server().requests("/smsk_create_order").size(), 1u);
    const fakegw::RecordedRequest order = server().last_request("/smsk_create_order");
    EXPECT_TRUE(order.verified) << order.verify_error;
    EXPECT_EQ(order.member("mobile"), "13800138000");
    EXPECT_EQ(order.member("merOrdId"), "ORD0001");
    EXPECT_EQ(order.member("ordAmt"), "1250");
    EXPECT_EQ(order.members.count("addiInfo"), std::string(row.remark).empty() ? 0u : 1u);
    EXPECT_EQ(order.member("addiInfo"), row.remark); // the raw bytes: UTF-8
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, OnsiteOutcomeTest,
    ::testing::Values(
        OutcomeCase{"submitted_with_a_chinese_remark",
                    fakegw::Reply().set("ordStat", "01"), false, "下午三点后上门，请带零钱",
                    CDlgSuccess::kTemplateId, "", "提交成功！"},
        // only state "01" counts as submitted
        OutcomeCase{"state_00_is_not_submitted",
                    fakegw::Reply().set("ordStat", "00").set("resultDesc", "订单已支付"), false,
                    "", CDlgGeneralFailure::kTemplateId, "提交失败", "订单已支付"},
        OutcomeCase{"refused", fakegw::Reply::result("4001", "手机号未注册"), false, "note",
                    CDlgGeneralFailure::kTemplateId, "提交失败", "手机号未注册"},
        OutcomeCase{"no_reply", fakegw::Reply(), true, "", CDlgGeneralFailure::kTemplateId,
                    "交易失败", "请求服务器错误，请联系管理员"}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// From the main dialog's key: the owner ends with 1 and answers with the on-site record alone.
// A second order in the same process that the cashier cancels answers with the preset, not
// with the first order's outcome.
TEST_F(OnsiteTest, TheOnsiteKeyAnswersWithTheOnsiteRecordAndItsPreset) {
    use_key_gateway("0052");
    server().push_reply("/smsk_create_order", fakegw::Reply().set("ordStat", "01"));
    {
        Script script;
        click_key_on_open(script, "0052");
        script.on(DialogOnsite::kTemplateId, [](Dialog& d) {
            fill(d, "13800138000", "");
            d.click(DialogOnsite::kSubmitId);
        });
        script.on(CDlgSuccess::kTemplateId, [](Dialog& d) { d.click(IDOK); });
        EXPECT_EQ(run_channel(), kChannelDone);
    }
    EXPECT_EQ(answer_summary(), (std::vector<std::string>{"json 0000"}));
    EXPECT_EQ(last_json_members(),
              (std::vector<std::string>{"ordStat=01", "resultCode=0000", "resultDesc=成功"}));

    g_hostAnswers.clear();
    {
        Script script;
        click_key_on_open(script, "0052");
        script.on(DialogOnsite::kTemplateId, [](Dialog& d) { d.press(WXK_ESCAPE); });
        EXPECT_EQ(run_channel(), kChannelDone);
    }
    EXPECT_EQ(answer_summary(), (std::vector<std::string>{"json 9999"}));
    EXPECT_EQ(last_json_members(),
              (std::vector<std::string>{"resultCode=9999", "resultDesc=操作失败"}));
    EXPECT_EQ(server().requests("/smsk_create_order").size(), 1u);
}

} // namespace
