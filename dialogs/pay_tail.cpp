/*
 * Pays the running order and shows one outcome dialog, with log lines around each step so that a
 * hang can be placed between two of them. The service call fills g_payResp; its return value,
 * result_code and pay_result_code are then tested in that order, and the first that decides picks
 * the dialog.
 */
#include "dialogs/pay_tail.h"

#include "dialogs/dlg_cash_now.h"
#include "dialogs/dlg_pay_done.h"
#include "dialogs/message_boxes.h"
#include "gateway/gateway.h"
#include "service/service.h"

namespace {


void log_debug(const std::string& line) {
    write_log(line, kLogDebug);
}

// text is a UTF-8 literal and is converted here, so callers pass it unconverted.
void message_box_step(wxWindow* parent, const char* text) {
    log_debug("before CDlgGeneralFailure dialog");
    show_message_box(gbk_text("交易失败"), gbk_text(text), parent);
    log_debug("after CDlgGeneralFailure dialog");
}

void failure_box_step(wxWindow* parent, const std::string& code, const std::string& reason) {
    log_debug("before CDlgFailure dialog");
    show_failure_box(CString(code), CString(reason), parent);
    log_debug("after CDlgFailure dialog");
}

} // namespace

void run_pay_tail(wxWindow* parent) {
    log_debug("before g_softposInterface.pay");
    int result = g_softposInterface.pay_asking_when_lost(g_payOrder);
    log_debug("after g_softposInterface.pay: g_payResp.result_code");
    log_debug("g_payResp.result_code");
    log_debug(g_payResp.result_code);
    log_debug("g_payResp.pay_result_code");
    log_debug(g_payResp.pay_result_code);

    // A reference into the global, so it must be read after the call above; it decides the outcome
    // only once result is nonzero and result_code is "0000".
    const std::string& pay_result = g_payResp.pay_result_code;
    if (result == 0) {
        message_box_step(parent, "请求服务器错误，请联系管理员");
    } else if (g_payResp.result_code != "0000") {
        failure_box_step(parent, g_payResp.result_code, g_payResp.result_desc);
    } else if (pay_result == "00") {
        log_debug("before CDlgPayDone dialog");
        CDlgPayDone(parent).DoModal();
        log_debug("after CDlgPayDone dialog");
    } else if (pay_result == "02" || pay_result == "01") {
        log_debug("before CASHNOW dialog");
        CASHNOW(parent, 0).DoModal();
        log_debug("after CASHNOW dialog");
    } else if (pay_result == "99") {
        failure_box_step(parent, g_payResp.pay_result_code, g_payResp.pay_result_desc);
    } else {
        message_box_step(parent, "服务器返回参数不正确，请联系管理员");
    }
}
