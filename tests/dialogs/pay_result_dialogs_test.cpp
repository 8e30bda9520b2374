// The pay-wait dialog against the test gateway server's order queries (its timer ticked by
// the test), and the pay-done, success and refund-result dialogs: texts, keys, end codes,
// the boxes they open and the answers those give.

#include <wx/listctrl.h>

#include "dialogs/dialogs.h"
#include "platform/ui/ui.h"
#include "service/service.h"
#include "tests/dialogs/cashier_support.h"
#include "tests/service/host_recorder.h"

using cashier_test::answer_summary;
using cashier_test::CashierTest;
using ui_rig::Dialog;
using ui_rig::gbk;
using ui_rig::Script;

namespace {

class CashNowTest : public CashierTest {
protected:
    // Counts every order query the test server has on record, so within one test the number adds
    // up over the dialogs the test opens; a check after a loop covers all its passes.
    size_t queries() { return server().requests("/trans_query").size(); }
};

// Compares a box with the one the row expects. A general failure box has a title and a text to
// compare, while any other template id is read as a CDlgFailure, which has its reason compared.
// The box stays open: the calling step still has to click it away, or the wait's DoModal() cannot
// return.
void expect_box(Dialog& box, int template_id, const char* text) {
    EXPECT_EQ(box.id(), template_id);
    if (template_id == CDlgGeneralFailure::kTemplateId) {
        EXPECT_EQ(box.text(CDlgGeneralFailure::kTitleId), gbk("交易失败"));
        EXPECT_EQ(box.text(CDlgGeneralFailure::kTextId), gbk(text));
    } else {
        EXPECT_EQ(box.text(CDlgFailure::kReasonId), gbk(text));
    }
}

TEST_F(CashNowTest, WaitsThenShowsPayDoneWhenTheOrderIsPaid) {
    // One state is used up per tick: "01" and "02" both count as still paying, and "00" as paid.
    // That is why queries() must be 3 at the end.
    server().push_query_states({"01", "02", "00"});
    g_payResp.invoice_amt = "500";
    CASHNOW wait(nullptr, 0);
    Script script;
    script.on(CASHNOW::kTemplateId, [&](Dialog& d) {
        EXPECT_EQ(d.text(CASHNOW::kMainTextId), gbk("请等待用户完成支付"));
        EXPECT_EQ(d.text(CASHNOW::kSubTextId), gbk("确认支付是否完成"));
        EXPECT_TRUE(d.timer_running(CASHNOW::kQueryTimer));
        d.screenshot("pay wait");
        d.tick(CASHNOW::kQueryTimer);                                       // "01"
        d.tick(CASHNOW::kQueryTimer);                                       // "02"
        EXPECT_EQ(d.text(CASHNOW::kMainTextId), gbk("请等待用户完成支付")); // unchanged
        // busy() must be false again after an answer that means still paying, since a busy wait
        // ignores its timer and the third tick would not query.
        EXPECT_FALSE(wait.busy());
        d.tick(CASHNOW::kQueryTimer); // "00"
    });
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    EXPECT_EQ(wait.DoModal(), IDOK);
    EXPECT_EQ(queries(), 3u);
    fakegw::RecordedRequest query = server().last_request("/trans_query");
    EXPECT_TRUE(query.verified) << query.verify_error;
    EXPECT_EQ(query.member("merOrdId"), "ORD0001");
    EXPECT_EQ(query.member("merOrdDate"), "20261226");
    EXPECT_TRUE(g_hostAnswers.empty()); // the wait itself does not answer
}

// The gateway's rule for "0024" depends on who waits; the other final answers end the wait.
TEST_F(CashNowTest, FinalAnswersEndTheWaitWithTheirBox) {
    struct Row {
        const char* name;
        // Passed as the second constructor argument of CASHNOW: 0 makes "0024" a refusal that ends
        // the wait, 1 makes it count as still paying. The "2001" row uses 1 to show that the flag
        // does not soften other refusals.
        unsigned char accept_0024;
        bool transport_fails;
        fakegw::Reply reply;
        int box;
        const char* text;
    };
    const Row rows[] = {
        {"0024 without accept is a refusal", 0, false, fakegw::Reply::result("0024", "订单支付中"),
         CDlgFailure::kTemplateId, "订单支付中"},
        {"a refusal", 1, false, fakegw::Reply::result("2001", "订单不存在"),
         CDlgFailure::kTemplateId, "订单不存在"},
        {"a failed request", 0, true, fakegw::Reply(), CDlgGeneralFailure::kTemplateId,
         "请求服务器错误，请联系管理员"},
        {"an unknown order state", 0, false, fakegw::Reply().set("ordStat", "05"),
         CDlgGeneralFailure::kTemplateId, "服务器返回参数不正确，请联系管理员"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The answers pile up in a global, so without this the check for exactly one answer would
        // fail from the second row on.
        g_hostAnswers.clear();
        g_responseCallback = nullptr; // JSON answers only, to count the boxes
        // A row with a broken transport queues no reply, as nothing would fetch it and the next
        // row would get it instead.
        if (row.transport_fails) {
            break_transport();
        } else {
            // The row after the failed request needs a working server again, so the address is set
            // anew before its reply is queued.
            g_gatewayClient.config.server_url = server().http_url();
            server().push_reply("/trans_query", row.reply);
        }
        CASHNOW wait(nullptr, row.accept_0024);
        Script script;
        // A single tick is enough, because every row's answer is final on the first query.
        script.on(CASHNOW::kTemplateId, [](Dialog& d) { d.tick(CASHNOW::kQueryTimer); });
        script.on(row.box, [&](Dialog& box) {
            expect_box(box, row.box, row.text);
            box.click(IDOK);
        });
        // IDOK says that the wait is over, not that the order is paid: a refusal, a failed request
        // and an unknown state end with the same code as a payment does. A caller cannot tell them
        // apart by this code alone.
        EXPECT_EQ(wait.DoModal(), IDOK);
        EXPECT_EQ(g_hostAnswers.size(), 1u); // the box's answer
    }
}

TEST_F(CashNowTest, With0024AcceptedItWaitsAndTheConfirmKeyShowsTheRetryState) {
    // The first "0024" answers the tick, the second the click on the confirm key, and "00" the
    // Enter key, which makes the three queries counted at the end.
    server().push_query_states({"0024", "0024", "00"});
    CASHNOW wait(nullptr, 1);
    Script script;
    script.on(CASHNOW::kTemplateId, [&](Dialog& d) {
        d.tick(CASHNOW::kQueryTimer);
        EXPECT_FALSE(wait.busy());
        EXPECT_EQ(d.text(CASHNOW::kMainTextId), gbk("请等待用户完成支付"));
        // The same "0024" has a different effect by who asked: after a tick the texts stay as they
        // were, after the confirm key they change to the retry question. The wait stays open in
        // both cases.
        d.click(IDOK);
        EXPECT_EQ(d.text(CASHNOW::kMainTextId), gbk("请确认用户是否已完成支付"));
        EXPECT_EQ(d.text(CASHNOW::kSubTextId), gbk("是否重试"));
        d.screenshot("retry state");
        d.press(WXK_RETURN); // Enter is the confirm key: the order is paid now
    });
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    EXPECT_EQ(wait.DoModal(), IDOK);
    EXPECT_EQ(queries(), 3u);
}

TEST_F(CashNowTest, TheCancelKeyAndEscEndTheWaitWithoutAQuery) {
    for (bool by_esc : {false, true}) {
        SCOPED_TRACE(by_esc ? "Esc" : "cancel key");
        CASHNOW wait(nullptr, 0);
        Script script;
        script.on(CASHNOW::kTemplateId, [&](Dialog& d) {
            if (by_esc) {
                d.press(WXK_ESCAPE);
            } else {
                d.click(IDCANCEL);
            }
        });
        EXPECT_EQ(wait.DoModal(), IDCANCEL);
    }
    // Covers both passes. No step ticks the timer, so a query here could only come from the
    // closing itself.
    EXPECT_EQ(queries(), 0u);
    EXPECT_TRUE(g_hostAnswers.empty());
}

// A polled "99" leaves the dialog open and inert: later ticks and the confirm key query
// nothing; only the cancel key ends it.
TEST_F(CashNowTest, APolled99LeavesTheDialogInertUntilCancelled) {
    server().push_query_states({"99"});
    // For a polled "99" the reason in the box comes from this global pay response, not from the
    // query's reply, so it has to be set before the tick.
    g_payResp.pay_result_desc = gbk_text("余额不足");
    CASHNOW wait(nullptr, 0);
    Script script;
    script.on(CASHNOW::kTemplateId, [](Dialog& d) { d.tick(CASHNOW::kQueryTimer); });
    script.on(CDlgFailure::kTemplateId, [](Dialog& box) {
        EXPECT_EQ(box.text(CDlgFailure::kReasonId), gbk("余额不足"));
        box.click(IDOK);
    });
    script.on(CASHNOW::kTemplateId, [&](Dialog& d) {
        // The box is closed by now, yet busy() is still true. This is what makes the dialog drop
        // the tick and the confirm click below, and the final count of one query proves that both
        // were dropped.
        EXPECT_TRUE(wait.busy());
        d.tick(CASHNOW::kQueryTimer);
        d.click(IDOK);
        ui_rig::settle();
        EXPECT_FALSE(platform::ui::DialogProbe::ending(d.get()));
        d.click(IDCANCEL);
    });
    EXPECT_EQ(wait.DoModal(), IDCANCEL);
    EXPECT_EQ(queries(), 1u);
}

// A "99" from the confirm key shows the query's own description and the dialog goes on
// polling; while that box is open the timer fires, but no query runs inside it.
TEST_F(CashNowTest, AConfirmed99KeepsPollingAndNoPollRunsInsideItsBox) {
    // Both replies are alike on purpose: the first answers the confirm key and the second a tick,
    // so any difference between the two boxes comes from the way the query was started.
    server().push_replies("/trans_query",
                          {fakegw::Reply().set("ordStat", "99").set("resultDesc", "支付失败"),
                           fakegw::Reply().set("ordStat", "99").set("resultDesc", "支付失败")});
    // Differs from the description in the replies, so the text in a box shows which source it was
    // taken from: "支付失败" from the query, "密码错误" from here.
    g_payResp.pay_result_desc = gbk_text("密码错误");
    CASHNOW wait(nullptr, 0);
    Script script;
    script.on(CASHNOW::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    script.on(CDlgFailure::kTemplateId, [&](Dialog& box) {
        EXPECT_EQ(box.text(CDlgFailure::kReasonId), gbk("支付失败"));
        // busy() is what holds back polls while the box is open. After a confirmed "99" it is
        // released with the box, as the next step checks; after the polled one it stays set.
        EXPECT_TRUE(wait.busy());
        // the timer fires inside the box: nothing runs, no second box, no end
        EXPECT_TRUE(platform::ui::DialogProbe::tick(wait, CASHNOW::kQueryTimer));
        // Still the confirm key's own query; the tick just fired inside the box added none.
        EXPECT_EQ(queries(), 1u);
        box.click(IDOK);
    });
    script.on(CASHNOW::kTemplateId, [&](Dialog& d) {
        EXPECT_FALSE(wait.busy());
        EXPECT_TRUE(d.timer_running(CASHNOW::kQueryTimer));
        d.tick(CASHNOW::kQueryTimer); // the second "99": the polled kind
    });
    script.on(CDlgFailure::kTemplateId, [](Dialog& box) {
        EXPECT_EQ(box.text(CDlgFailure::kReasonId), gbk("密码错误"));
        box.click(IDOK);
    });
    script.on(CASHNOW::kTemplateId, [&](Dialog& d) {
        EXPECT_TRUE(wait.busy());
        d.click(IDCANCEL);
    });
    EXPECT_EQ(wait.DoModal(), IDCANCEL);
    EXPECT_EQ(queries(), 2u);
    // each box answered once, in pay mode: record then JSON
    EXPECT_EQ(answer_summary().size(), 4u);
}

TEST_F(CashNowTest, ThePosGatewaysAskForTheCardOnTheTerminal) {
    // All three gateways get the same second field, "03", so the code alone decides the text.
    // "0036" is the counterexample: it lies next to "0035" but keeps the ordinary waiting text.
    for (const char* gate : {"0035", "0042", "0036"}) {
        SCOPED_TRACE(gate);
        g_softposInterface.set_gateway(cashier_test::gate(gate, "03"));
        CASHNOW wait(nullptr, 0);
        // The text is read from the object without opening the dialog, so no script is needed, but
        // the gateway has to be set first.
        EXPECT_EQ(wait.main_text(), gbk(std::string(gate) == "0036" ? "请等待用户完成支付"
                                                                    : "请在pos上完成刷卡支付"));
    }
}

TEST_F(CashierTest, PayDoneShowsTheInvoiceAmountAndThePoints) {
    struct Row {
        const char* invoice_amt;
        const char* add_bonus;
        const char* amount;
    };
    // An empty or non-numeric invoice amount is shown as zero, and "1250" fen becomes 12.50 yuan.
    // The points are shown as they come, so an empty value leaves the field blank while its label
    // stays visible.
    const Row rows[] = {{"", "", "0.00元"}, {"abc", "", "0.00元"}, {"1250", "30", "12.50元"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.invoice_amt);
        g_payResp.invoice_amt = row.invoice_amt;
        g_payResp.add_bonus = row.add_bonus;
        Script script;
        script.on(CDlgPayDone::kTemplateId, [&](Dialog& d) {
            EXPECT_EQ(d.text(CDlgPayDone::kHeadlineId), gbk("交易成功"));
            EXPECT_EQ(d.text(CDlgPayDone::kAmountId), gbk(row.amount));
            EXPECT_EQ(d.text(CDlgPayDone::kPointsId), row.add_bonus);
            EXPECT_TRUE(d.visible(CDlgPayDone::kAmountLabelId));
            EXPECT_TRUE(d.visible(CDlgPayDone::kPointsLabelId));
            d.screenshot(std::string("pay done ") + row.add_bonus);
            d.press(WXK_RETURN);
        });
        EXPECT_EQ(CDlgPayDone().DoModal(), IDOK);
    }
}

TEST_F(CashierTest, SuccessShowsItsTextOrTheDefault) {
    for (const char* text : {"", "提交成功！"}) {
        SCOPED_TRACE(text);
        CDlgSuccess success;
        // The empty row stands for a dialog on which set_text() was not called, which is the case
        // that shows the default; it does not test setting an empty text.
        if (*text) {
            success.set_text(gbk(text));
        }
        Script script;
        script.on(CDlgSuccess::kTemplateId, [&](Dialog& d) {
            EXPECT_EQ(d.text(CDlgSuccess::kTextId), gbk(*text ? text : "交易成功"));
            d.screenshot("success");
            d.click(IDOK);
        });
        EXPECT_EQ(success.DoModal(), IDOK);
    }
}

TEST_F(CashierTest, TheRefundResultShowsItsTextAndItsOkKeyEndsWith5) {
    g_hostRefundResp.resultDesc = gbk_text("退货成功");
    // Key 0 stands for a click on the OK key; the others are key presses. Enter must give the same
    // code as the click, while Esc gives IDCANCEL, so the caller can tell the two ways out apart.
    const std::pair<int, int> keys[] = {{0, CDlgError::kErrorDialogDone},
                                        {WXK_RETURN, CDlgError::kErrorDialogDone},
                                        {WXK_ESCAPE, IDCANCEL}};
    for (const auto& [key, code] : keys) {
        SCOPED_TRACE(key);
        Script script;
        // The init capture makes a plain copy of key, because C++17 does not let a lambda capture
        // a structured binding by its name.
        script.on(CDlgError::kTemplateId, [key = key](Dialog& d) {
            EXPECT_EQ(d.text(CDlgError::kTextId), gbk("退货成功"));
            if (key == 0) {
                d.screenshot("refund result");
                d.click(IDOK);
            } else {
                d.press(key);
            }
        });
        EXPECT_EQ(CDlgError().DoModal(), code);
    }
}

} // namespace

namespace {

// The order details on their own: every line with a quantity, in order; the close key and
// Enter end them with IDOK, Esc with IDCANCEL.
TEST_F(CashierTest, OrderDetailsCloseByTheirKeyEnterOrEsc) {
    // The second line has an empty quantity and must be dropped, which leaves one row in the list.
    // The price is in fen: "1250" has to show as 12.50 under the yuan caption.
    std::vector<OrderItem> items = parse_order_lines(
        R"([{"itemName":"阿莫西林","quantity":"2","price":"1250"},{"itemName":"x","quantity":""}])");
    // As in the refund result test, key 0 means a click, here on the dialog's own close key.
    const std::pair<int, int> ways[] = {{0, IDOK}, {WXK_RETURN, IDOK}, {WXK_ESCAPE, IDCANCEL}};
    for (const auto& [key, code] : ways) {
        SCOPED_TRACE(key);
        CDlgOrderDetails details(nullptr, items);
        Script script;
        script.on(CDlgOrderDetails::kTemplateId, [key = key](Dialog& d) {
            auto* list = dynamic_cast<wxListCtrl*>(d.get().GetDlgItem(CDlgOrderDetails::kListId));
            // A failed ASSERT leaves just this lambda, which is enough to keep the lines below
            // from using a null list or reading a row that is not there.
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->GetItemCount(), 1);
            EXPECT_EQ(platform::ui::from_wx(list->GetItemText(0, 0)), gbk("阿莫西林"));
            EXPECT_EQ(list->GetItemText(0, 2), "12.50");
            EXPECT_EQ(d.text(CDlgOrderDetails::kNameCaptionId), gbk("药品名称"));
            EXPECT_EQ(d.text(CDlgOrderDetails::kPriceCaptionId), gbk("价格(元)"));
            if (key == 0) {
                d.click(CDlgOrderDetails::kCloseKeyId);
            } else {
                d.press(key);
            }
        });
        EXPECT_EQ(details.DoModal(), code);
    }
}

} // namespace
