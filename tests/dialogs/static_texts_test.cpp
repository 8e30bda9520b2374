// Every template of the payment library, opened through its own dialog class on the screen
// the test runs on: no text of a static is cut by its control (the titles' big fonts have a
// taller line box here than on Windows, where the templates were sized).

#include <functional>
#include <set>

#include "dialogs/dialogs.h"
#include "platform/ui/ui.h"
#include "resources/resources.h"
#include "service/service.h"
#include "tests/dialogs/cashier_support.h"

using ui_rig::gbk;

namespace {

// Adds nothing to CashierTest; the separate class only gives the test the suite name
// StaticTextsTest.
class StaticTextsTest : public cashier_test::CashierTest {};

// One way to put a template on the screen. The test compares template_id with the ids found in the
// resources, so it has to be the id of the dialog that open really shows; what only goes into the
// label handed to the check.
struct Opener {
    int template_id;
    const char* what;
    std::function<void()> open; // runs the dialog modally
};

// Runs a D made from args modally.
template <typename D, typename... Args> std::function<void()> modal(Args... args) {
    // The arguments are captured by copy and the dialog is built inside the call, so filling the
    // table constructs no dialog. A nullptr travels as std::nullptr_t and still converts to the
    // pointer a constructor takes, while a 0 arrives as an int and would not.
    return [args...] {
        D dialog(args...);
        dialog.DoModal();
    };
}

std::vector<Opener> openers() {
    // Parsed once, on the first call; modal() copies the vector into its opener.
    static const std::vector<OrderItem> items = parse_order_lines(
        R"([{"itemName":"阿莫西林胶囊","quantity":"2","price":"1250","std":"0.25g*24粒"}])");
    return {
        {CDlgChannel::kTemplateId, "main cashier dialog", modal<CDlgChannel>()},
        {CDlgChannelSmall::kTemplateId, "main cashier dialog, small", modal<CDlgChannelSmall>()},
        {CDlgOrderDetails::kTemplateId, "order details", modal<CDlgOrderDetails>(nullptr, items)},
        {CDlgFailure::kTemplateId, "failure box",
         [] {
             CDlgFailure dialog(CString("01"), gbk("余额不足"));
             dialog.DoModal();
         }},
        {CDlgGeneralFailure::kTemplateId, "message box",
         [] {
             CDlgGeneralFailure dialog(gbk("交易失败"), gbk("请求服务器错误，请联系管理员"));
             dialog.DoModal();
         }},
        {CASHNOW::kTemplateId, "pay wait", modal<CASHNOW>(nullptr, 0)},
        {CDlgPayDone::kTemplateId, "pay done",
         [] {
             // Set when the opener runs, not when the table is built; the globals keep these
             // values for the openers that follow.
             g_payResp.invoice_amt = "1250";
             g_payResp.add_bonus = "30";
             CDlgPayDone dialog;
             dialog.DoModal();
         }},
        {CDlgSuccess::kTemplateId, "success",
         [] {
             CDlgSuccess dialog;
             dialog.set_text(gbk("提交成功！"));
             dialog.DoModal();
         }},
        {CDlgError::kTemplateId, "refund result",
         [] {
             g_hostRefundResp.resultDesc = gbk_text("退货成功");
             CDlgError dialog;
             dialog.DoModal();
         }},
        {CDlgCashNew::kTemplateId, "cash entry", modal<CDlgCashNew>(1250, nullptr)},
        {CDlgTerminalSelect::kTemplateId, "terminal choice", modal<CDlgTerminalSelect>(nullptr)},
        {CDlgRefundConfirm::kTemplateId, "refund confirmation", modal<CDlgRefundConfirm>(nullptr)},
        {CDlgBarcode::kTemplateId, "code entry", modal<CDlgBarcode>(nullptr)},
        {CKEYBOARD::kTemplateId, "payment password", modal<CKEYBOARD>(nullptr)},
        {CDlgCardPay::kTemplateId, "card payment", modal<CDlgCardPay>(nullptr)},
        {CDlgWandaPay::kTemplateId, "certificate payment", modal<CDlgWandaPay>(nullptr)},
        {DialogOnsite::kTemplateId, "on-site collection", modal<DialogOnsite>(nullptr)},
        {CDlgInvoiceRequest::kTemplateId, "invoice request", modal<CDlgInvoiceRequest>()},
        {CDlgInvoiceRequestSuccess::kTemplateId, "invoice granted",
         modal<CDlgInvoiceRequestSuccess>()},
        {CDlgInvoiceRequestFail::kTemplateId, "invoice refused",
         [] {
             CDlgInvoiceRequestFail dialog;
             dialog.set_reason(gbk("该订单已开具发票"));
             dialog.DoModal();
         }},
        {CDlgMembershipPay::kTemplateId, "member payment", modal<CDlgMembershipPay>(nullptr)},
        {CDlgMembershipQuery::kTemplateId, "member query", modal<CDlgMembershipQuery>(nullptr, 0)},
    };
}

// The templates of the library that hold a text static.
std::set<int> templates_with_statics() {
    std::set<int> ids;
    for (const EmbeddedResource* file : platform::ui::template_resources()) {
        // Declared inside the loop, so each file starts with an empty list and error text.
        std::vector<platform::ui::DialogTemplate> dialogs;
        std::string error;
        // The length comes from the resource record, so the data needs no terminating zero.
        std::string_view text(reinterpret_cast<const char*>(file->data), file->size);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and do
        // not compile in a function that returns a set. After a failed parse the loop goes on with
        // whatever dialogs holds.
        EXPECT_TRUE(platform::ui::parse_dialog_templates(text, dialogs, error)) << error;
        for (const auto& dialog : dialogs) {
            for (const auto& control : dialog.controls) {
                if (control.kind == platform::ui::ControlKind::Static) {
                    ids.insert(dialog.id);
                }
            }
        }
    }
    return ids;
}

// Checks the listed dialogs first and then the list itself against the resources, so that a
// template added with a static but without an opener fails here instead of going unnoticed.
TEST_F(StaticTextsTest, NoTextOfAnyTemplateIsCutByItsControl) {
    cashier_test::use_key_gateway("0036");
    g_payOrder.ordAmt = "123456";
    std::set<int> covered;
    for (const Opener& opener : openers()) {
        covered.insert(opener.template_id);
        // a layout bigger than the screen is never shown on it: the small one is
        const std::string label =
            std::string(opener.what) + " (" + std::to_string(opener.template_id) + ")";
        // ASSERT ends the test at the first opener whose check fails; the later openers and the
        // coverage loop do not run then.
        ASSERT_TRUE(ui_rig::check_cut_texts(opener.template_id, label, opener.open));
    }
    for (int id : templates_with_statics()) {
        // EXPECT lets one run report each uncovered template.
        EXPECT_TRUE(covered.count(id)) << "template " << id << " has statics and no opener here";
    }
}

} // namespace
