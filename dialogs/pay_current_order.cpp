/*
 * Sends the running order to the service and turns the reply left in g_payResp into one dialog
 * over parent, testing the call itself first, then result_code, then pay_result_code.
 */
#include "dialogs/pay_current_order.h"

#include "dialogs/dlg_cash_now.h"
#include "dialogs/dlg_pay_done.h"
#include "dialogs/message_boxes.h"
#include "gateway/gateway.h"
#include "service/service.h"

void pay_current_order(wxWindow* parent) {
    if (g_softposInterface.pay_asking_when_lost(g_payOrder) == 0) {
        show_message_box(gbk_text("交易失败"), gbk_text("请求服务器错误，请联系管理员"), parent);
        return;
    }
    if (g_payResp.result_code != "0000") {
        show_failure_box(CString(g_payResp.result_code), CString(g_payResp.result_desc), parent);
        return;
    }
    // Reached only with result_code "0000", which covers the request and not yet the payment: "01"
    // or "02" here still opens the waiting dialog.
    const std::string& state = g_payResp.pay_result_code;
    if (state == "00") {
        CDlgPayDone(parent).DoModal();
    } else if (state == "02" || state == "01") {
        CASHNOW(parent, 0).DoModal();
    } else if (state == "99") {
        show_failure_box(CString(g_payResp.pay_result_code), CString(g_payResp.pay_result_desc),
                         parent);
    } else {
        show_message_box(gbk_text("交易失败"), gbk_text("服务器返回参数不正确，请联系管理员"),
                         parent);
    }
}
