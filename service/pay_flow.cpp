// The pay flow behind vemtora_pay: configuration, order, presets, merchant and key-file
// checks, then the reused sign-in's modeless cashier dialog or the run step.

#include <string>

#include "gateway/gateway.h"
#include "service/answer_delivery.h"
#include "service/merchant_check.h"
#include "service/softpos_interface.h"

namespace {

void fill_order(const CString& ordDetail, const CString& ordAmt, const CString& merOrdDate,
                const CString& merOrdId, const CString& merTermId, const CString& merDepId,
                const CString& merId, const CString& addiInfo) {
    fill_pay_order(g_payOrder, merId.str(), merDepId.str(), merTermId.str(), merOrdDate.str(),
                   merOrdId.str(), ordDetail.str(), ordAmt.str(), addiInfo.str());
    g_queryReq.mer_ord_date = merOrdDate.str();
    g_queryReq.mer_term_id = merTermId.str();
    g_queryReq.mer_id = merId.str();
    g_queryReq.mer_dep_id = merDepId.str();
    g_queryReq.mer_ord_id = merOrdId.str();
}

// The whole answer, so a failed payment never carries the amount, parameters or offers of
// an earlier one.
void preset_host_answer() {
    g_hostPayResp = PayResp{};
    g_hostPayResp.resultCode = "9999";
    g_hostPayResp.resultDesc = gbk_text("操作失败");
}

// The outcome of the previous payment; its amount, date, sequence, parameters and offers
// stay until the next reply overwrites them.
void reset_pay_reply() {
    PayReply& r = g_payResp;
    for (std::string* text : {&r.result_code, &r.result_desc, &r.pay_result_code,
                              &r.pay_result_desc, &r.mer_id, &r.mer_ord_id, &r.ord_date,
                              &r.ord_seq, &r.chnl_seq, &r.ord_stat, &r.mer_dep_id,
                              &r.mer_term_id, &r.mer_ord_date, &r.chnl_date, &r.addi_info}) {
        text->clear();
    }
}

void reset_query_reply() {
    QueryReply& r = g_queryResp;
    for (std::string* text : {&r.result_code, &r.result_desc, &r.ord_stat, &r.ord_date,
                              &r.ord_seq, &r.mer_id, &r.mer_dep_id, &r.mer_term_id,
                              &r.mer_ord_date, &r.mer_ord_id}) {
        text->clear();
    }
    r.chnl_info_list.clear();
}

} // namespace

void SoftposInterface::process_pay(CString deviceId, CString ordDetail, CString ordAmt,
                                   CString merOrdDate, CString merOrdId, CString merTermId,
                                   CString merDepId, CString merId, CString addiInfo) {
    const ClientConfig config = reload_config();
    fill_order(ordDetail, ordAmt, merOrdDate, merOrdId, merTermId, merDepId, merId, addiInfo);
    preset_host_answer();
    reset_pay_reply();
    pay_password.clear();
    reset_query_reply();

    std::string mer_id = merId.str();
    const bool merchant_ok = check_operation_merchant(config, mer_id);
    g_payOrder.merId = mer_id;
    g_queryReq.mer_id = mer_id;
    if (!merchant_ok) {
        return; // the check has shown its box
    }

    if (is_sign_in_reusable(g_loginResp.invalid_time, now())) {
        // A second reuse: the open dialog answers under its own order first.
        end_channel_dialog();
        CashierWindows* windows = cashier_windows();
        if (!windows) {
            write_log("no cashier windows in this process: the payment cannot be shown",
                      kLogError);
            deliver_channel_dialog_answers(false);
            return;
        }
        keep_channel_dialog(windows->open_channel_dialog());
        return;
    }
    run_operation(mer_id, merDepId.str(), merTermId.str(), deviceId.str());
}
