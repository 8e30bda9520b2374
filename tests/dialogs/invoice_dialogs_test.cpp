// The electronic-invoice dialogs against the test gateway server: the amount in yuan, the
// mobile field and its check, the application's outcomes, the refusal's reason, and two
// add-value operations in one process through the library's own windows.

#include <filesystem>
#include <fstream>

#include "dialogs/dialogs.h"
#include "service/service.h"
#include "tests/dialogs/cashier_support.h"
#include "tests/service/host_recorder.h"

using cashier_test::answer_summary;
using cashier_test::box_says;
using cashier_test::CashierTest;
using cashier_test::last_json_members;
using ui_rig::Dialog;
using ui_rig::gbk;
using ui_rig::Script;

namespace {

using Request = CDlgInvoiceRequest;
using Texts = std::vector<std::string>;

// The globals are set after the base SetUp so that nothing it does can overwrite them. The order
// id placed in the check reply is the one the application must later send, which is how the tests
// tell where it was taken from.
class InvoiceDialogsTest : public CashierTest {
protected:
    void SetUp() override {
        CashierTest::SetUp();
        g_payMode = 0;
        g_addValueMode = 1;
        g_hostInvoiceCheckResp.ordId = "INV-ORD-7";
    }
};

// Amounts arrive as a string of fen and are split by a hundred, padded with zeros where there are
// fewer than three digits: "5" gives 0.05 and "123456" gives 1234.56. An empty amount reads as
// zero.
TEST_F(InvoiceDialogsTest, TheAmountShowsInYuan) {
    struct Row {
        const char* fen;
        const char* yuan;
    };
    for (const Row& row : {Row{"5", "0.05"}, Row{"50", "0.50"}, Row{"100", "1.00"}, Row{"", "0.00"},
                           Row{"123456", "1234.56"}}) {
        SCOPED_TRACE(row.fen);
        Request request;
        request.set_amount(row.fen);
        EXPECT_EQ(row.yuan, request.amount_text());
    }
    Request request;
    request.set_amount("1250");
    Script script;
    script.on(Request::kTemplateId, [](Dialog& d) {
        EXPECT_EQ(d.text(Request::kTitleId), gbk("申请电子发票"));
        EXPECT_EQ(d.text(Request::kAmountId), gbk("12.50元"));
        d.screenshot("invoice request");
        d.press(WXK_ESCAPE);
    });
    EXPECT_EQ(request.DoModal(), IDCANCEL);
}

// A twelfth digit goes at once; a wrong number keeps the dialog open; Enter applies for
// nothing; the cancel key cancels.
TEST_F(InvoiceDialogsTest, TheMobileFieldTakesElevenDigitsAndEnterAppliesForNothing) {
    // One fault for each number: a wrong first digit, only ten digits, and a letter in the
    // eleventh place.
    for (const char* mobile : {"23800000000", "1380000000", "1380000000a"}) {
        EXPECT_FALSE(is_valid_invoice_mobile(mobile)) << mobile;
    }
    EXPECT_TRUE(is_valid_invoice_mobile("13800000000"));
    Request request;
    Script script;
    script.on(Request::kTemplateId, [](Dialog& d) {
        d.type(Request::kMobileId, CString("138000000001"));
        EXPECT_EQ(d.text(Request::kMobileId), "13800000000");
        // set_text puts in the whole value at once, so the field now holds eleven digits that
        // start with 2. The length is right and the check on submit has to catch it.
        d.set_text(Request::kMobileId, CString("23800000000"));
        d.click(Request::kSubmitId);
    });
    // The steps follow one another: the box comes up over the dialog, and the next step finds the
    // same dialog still open for a second try.
    box_says(script, "用户错误", "手机号码输入有误！");
    script.on(Request::kTemplateId, [](Dialog& d) {
        d.set_text(Request::kMobileId, CString("13800000000"));
        d.press(WXK_RETURN, Request::kMobileId);
    });
    // Enter ends the dialog with the same IDOK as a submitted application, so the end code doesn't
    // prove that anything was sent; the empty request list does.
    EXPECT_EQ(request.DoModal(), IDOK);
    EXPECT_TRUE(server().requests("/invoice_req").empty());
    EXPECT_EQ(Texts{"json"}, answer_summary()); // the box's answer

    Request cancelled;
    Script cancel;
    cancel.on(Request::kTemplateId, [](Dialog& d) { d.click(Request::kCancelId); });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

TEST_F(InvoiceDialogsTest, AnApplicationEndsTheDialogWithItsOutcome) {
    struct Row {
        const char* name;
        bool transport;    // false: nothing answers
        const char* code;  // of the reply; "" the default success
        const char* title; // of the box; null: the success dialog
        const char* text;
    } rows[] = {
        {"accepted", true, "", nullptr, nullptr},
        {"refused", true, "4001", "电子发票开票失败", "手机号与订单不符"},
        {"no reply", false, "", "交易失败", "请求服务器错误，请联系管理员"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The server and the host answers outlive one row. Without clearing them, a row could pass
        // on the request or the answer of the row before.
        server().clear_requests();
        g_hostAnswers.clear();
        if (!row.transport) {
            // Nothing in the loop restores the transport afterwards, so this row stands last; rows
            // that need a reply belong before it.
            break_transport();
        } else if (row.code[0] != '\0') {
            server().push_reply("/invoice_req",
                                fakegw::Reply::result(row.code, "手机号与订单不符"));
        } else {
            server().push_reply("/invoice_req", fakegw::Reply().set("returnInfo", "INV-0001"));
        }
        Request request;
        Script script;
        script.on(Request::kTemplateId, [](Dialog& d) {
            d.type(Request::kMobileId, CString("13800000000"));
            d.click(Request::kSubmitId);
        });
        if (row.title) {
            box_says(script, row.title, row.text);
        } else {
            script.on(CDlgInvoiceRequestSuccess::kTemplateId, [](Dialog& d) {
                EXPECT_EQ(d.text(CDlgInvoiceRequestSuccess::kTextId), gbk("开票申请已提交"));
                d.screenshot("invoice submitted");
                d.click(CDlgInvoiceRequestSuccess::kOkId);
            });
        }
        // All three outcomes end with IDOK. What tells them apart is the box or success dialog
        // that follows and the host answer checked below.
        EXPECT_EQ(request.DoModal(), IDOK);
        // The request is filled in before it is sent, so these two hold even when the transport is
        // broken.
        EXPECT_EQ("INV-ORD-7", g_invoiceApplyReq.ord_id);
        EXPECT_EQ("13800000000", g_invoiceApplyReq.mobile);
        if (row.transport) {
            fakegw::RecordedRequest sent = server().last_request("/invoice_req");
            EXPECT_TRUE(sent.verified) << sent.verify_error;
            EXPECT_EQ("INV-ORD-7", sent.plain("ordId"));
            EXPECT_EQ("13800000000", sent.plain("mobile"));
        }
        // An outcome shown in a message box leaves one json answer with the host, while the
        // success dialog leaves none.
        EXPECT_EQ(row.title ? Texts{"json"} : Texts{}, answer_summary());
    }
    // The row without a reply ran after the refused one and must leave that reply's code in place.
    EXPECT_EQ(g_hostInvoiceApplyResp.resultCode, "4001"); // the last reply accepted
}

TEST_F(InvoiceDialogsTest, TheRefusalShowsItsReason) {
    CDlgInvoiceRequestFail refusal;
    refusal.set_reason(gbk("该订单已开具过发票"));
    Script script;
    script.on(CDlgInvoiceRequestFail::kTemplateId, [](Dialog& d) {
        EXPECT_EQ(d.text(CDlgInvoiceRequestFail::kHeadlineId), gbk("该笔订单不支持开具电子发票"));
        EXPECT_EQ(d.text(CDlgInvoiceRequestFail::kReasonId), gbk("该订单已开具过发票"));
        d.screenshot("invoice refusal");
        d.click(CDlgInvoiceRequestFail::kOkId);
    });
    EXPECT_EQ(refusal.DoModal(), IDOK);
}

// Whole add-value operations through the library's windows: an application accepted for
// one order, then an order that cannot have an invoice answers its own failure.
class AddValueInProcess : public InvoiceDialogsTest {
protected:
    // The base SetUp comes first because the configuration needs the address of the running
    // server. The key file name and merchant id given to install_client_keys must match those
    // written to vemtora_config.ini.
    void SetUp() override {
        InvoiceDialogsTest::SetUp();
        install_library_windows();
        server().install_client_keys(exe_dir(), "M0001", "server_pub.pem");
        write("vemtora_config.ini", "mer_id=M0001\npublic_key=server_pub.pem\n");
        write("serviceconfig.ini", "product_id=P01\nversion_id=1\ndevice_type=02\n"
                                   "sign_type=YES\nserver_url=" +
                                       server().http_url() + "\n");
    }
    // The files lie beside the test program, where later tests would find them too, so the keys
    // and both configurations are removed.
    void TearDown() override {
        for (const char* name :
             {"vemtora_config.ini", "serviceconfig.ini", "M0001_pri.pem", "server_pub.pem"}) {
            std::filesystem::remove(exe_path(name));
        }
        InvoiceDialogsTest::TearDown();
    }
    // Replaces any earlier content. The temporary stream closes at the end of the statement, so
    // the text is written out before the library is called; binary mode keeps the line ends as
    // given.
    static void write(const char* name, const std::string& text) {
        std::ofstream(exe_path(name), std::ios::binary) << text;
    }
    // The call returns 1 for the accepted order and for the refused one alike; the verdict is in
    // the host's json answer. The amount "880" is in fen and shows as 8.80 in the dialog.
    static void add_value(const char* order_id) {
        EXPECT_EQ(1, vemtora_add_value("01", "M0001", "D01", "T01", "20261226", order_id, "", "",
                                       "[]", "880", ""));
    }
};

TEST_F(AddValueInProcess, ALaterOrderNeverAnswersWithAnEarlierApplication) {
    server().push_reply("/invoice_req", fakegw::Reply().set("returnInfo", "INV-0001"));
    Script script(20000);
    script.on(Request::kTemplateId, [](Dialog& d) {
        EXPECT_EQ(d.text(Request::kAmountId), gbk("8.80元"));
        d.type(Request::kMobileId, CString("13800000000"));
        d.click(Request::kSubmitId);
    });
    script.on(CDlgInvoiceRequestSuccess::kTemplateId,
              [](Dialog& d) { d.click(CDlgInvoiceRequestSuccess::kOkId); });
    add_value("ORD-A");
    // Shows that the dialogs really appeared; add_value returning 1 would not tell.
    EXPECT_TRUE(script.done());
    EXPECT_EQ(Texts{"json 0000"}, answer_summary());
    EXPECT_EQ((Texts{"resultCode=0000", "resultDesc=成功", "resultReturnInfo=INV-0001"}),
              last_json_members());

    // Drops the answer for ORD-A, so the summary below can only hold what ORD-B produced.
    g_hostAnswers.clear();
    // The check itself succeeds with 0000; it is reqFlag "0" that turns the order down. The
    // reply's description becomes the reason in the refusal dialog.
    server().push_reply("/invoice_check",
                        fakegw::Reply::result("0000", "订单已退货").set("reqFlag", "0"));
    Script second(20000);
    second.on(CDlgInvoiceRequestFail::kTemplateId, [](Dialog& d) {
        EXPECT_EQ(d.text(CDlgInvoiceRequestFail::kReasonId), gbk("订单已退货"));
        d.press(WXK_RETURN);
    });
    add_value("ORD-B");
    EXPECT_TRUE(second.done());
    EXPECT_EQ(Texts{"json 9999"}, answer_summary());
    // There must be no resultReturnInfo here: INV-0001 belongs to ORD-A and would appear if the
    // first application's reply were still used. The host gets a general failure text, not the
    // reason shown to the cashier.
    EXPECT_EQ((Texts{"resultCode=9999", "resultDesc=操作失败"}), last_json_members());
    EXPECT_EQ("ORD-B", server().last_request("/invoice_check").plain("merOrdId"));
}

} // namespace
