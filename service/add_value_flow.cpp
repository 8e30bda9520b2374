// The add-value flow behind vemtora_add_value: configuration, the order and both check
// requests, presets, merchant checks, then always a sign-in, after which the service of
// g_serviceCode runs: "01" the electronic invoice check with the invoice dialogs, answered
// with the add-value JSON; "02" the order points check with the member query, which
// answers nothing of its own.

#include <string>

#include "gateway/gateway.h"
#include "service/answer_delivery.h"
#include "service/library_interface.h"
#include "service/merchant_check.h"
#include "service/softpos_interface.h"

namespace {

const char kFailureCode[] = "9999";
const char kInvoiceService[] = "01";
const char kPointsService[] = "02";
// The add-value sign-in's device id, whatever the host's request held.
const char kAddValueDeviceId[] = "01";

template <typename CheckRequest>
void fill_check_request(CheckRequest& r, const PayOrder& order, const CString& ordPayType,
                        const char* acc_id) {
    r.mer_id = order.merId;
    r.mer_dep_id = order.merDepId;
    r.mer_term_id = order.merTermId;
    r.mer_ord_date = order.merOrdDate;
    r.mer_ord_id = order.merOrdId;
    r.ord_pay_type = ordPayType.str();
    r.acc_id = acc_id;
    r.ord_detail = order.ordDetail;
    r.ord_amt = order.ordAmt;
    r.addi_info = order.addiInfo;
}

void preset_replies(const std::string& merOrdId) {
    InvoiceCheckReply& invoice = g_invoiceCheckResp; // its spare texts keep what they hold
    invoice.result_code = kFailureCode;
    invoice.result_desc = gbk_text("操作失败");
    invoice.ord_id.clear();
    invoice.req_flag.clear();
    BonusCheckReply& points = g_bonusCheckResp; // ord_seq and bonus_flag keep theirs
    points.result_code = kFailureCode;
    points.result_desc = gbk_text("操作失败");
    points.ord_id = merOrdId;
    g_hostInvoiceCheckResp = InvoiceCheckResp{kFailureCode, gbk_text("操作失败"), "", ""};
    // The answer of this operation only: an earlier order's accepted application must never
    // answer for this one.
    g_hostInvoiceApplyResp = InvoiceApplyResp{"", kFailureCode, gbk_text("操作失败")};
}

void server_error_box(const char* title) {
    show_message_box_hooked(gbk_text(title), gbk_text("请求服务器错误，请联系管理员"));
}

void not_shown(const char* which) {
    write_log(std::string(which) + " cannot be shown", kLogError);
}

void show_invoice_refusal(CashierWindows* windows, const std::string& reason) {
    if (!windows || windows->run_invoice_refusal(reason) == kWindowFailed) {
        not_shown("the invoice refusal");
    }
}

void check_invoice(CashierWindows* windows) {
    if (g_gatewayClient.trans_invoice_check(g_invoiceCheckReq, &g_invoiceCheckResp) == 0) {
        server_error_box("交易失败");
        return; // the box's answer is the only one
    }
    const InvoiceCheckReply& reply = g_invoiceCheckResp;
    if (reply.result_code != "0000") {
        show_message_box_hooked(gbk_text("电子发票开票检查失败"), reply.result_desc);
    } else if (reply.req_flag == "0") {
        show_invoice_refusal(windows, g_hostInvoiceCheckResp.resultDesc.str());
    } else if (reply.req_flag == "1") {
        if (!windows || windows->run_invoice_request(g_invoiceCheckReq.ord_amt) == kWindowFailed) {
            not_shown("the invoice request");
        }
    }
    // else: "0000" with another flag shows nothing
    deliver_add_value_answer();
}

void check_points(CashierWindows* windows) {
    if (g_gatewayClient.bonus_check(g_bonusCheckReq, &g_bonusCheckResp) == 0) {
        server_error_box("订单积分检查失败");
        return;
    }
    const BonusCheckReply& reply = g_bonusCheckResp;
    if (reply.result_code != "0000") {
        show_message_box_hooked(gbk_text("订单积分检查失败"), reply.result_desc);
    } else if (reply.bonus_flag == "1") {
        // The member query grants the points of the order with these two.
        g_payResp.mer_ord_date = g_bonusCheckReq.mer_ord_date;
        g_payResp.pay_seq = reply.ord_seq;
        if (!windows || windows->run_membership_query(1) == kWindowFailed) {
            not_shown("the member query");
        }
    } else if (reply.bonus_flag == "0") {
        // No points for this order: the server's own words say why.
        show_invoice_refusal(windows, reply.result_desc);
    }
    // No answer of its own in any case.
}

} // namespace

void SoftposInterface::process_add_value(CString /*serviceCode*/, CString merId, CString merDepId,
                                         CString merTermId, CString merOrdDate, CString merOrdId,
                                         CString ordPayType, CString /*accId*/, CString ordDetail,
                                         CString ordAmt, CString addiInfo) {
    const ClientConfig config = reload_config();
    fill_pay_order(g_payOrder, merId.str(), merDepId.str(), merTermId.str(), merOrdDate.str(),
                   merOrdId.str(), ordDetail.str(), ordAmt.str(), addiInfo.str());
    fill_check_request(g_invoiceCheckReq, g_payOrder, ordPayType, "invoice");
    fill_check_request(g_bonusCheckReq, g_payOrder, ordPayType, "bonus");
    preset_replies(merOrdId.str());

    std::string mer_id = merId.str();
    const bool merchant_ok = check_operation_merchant(config, mer_id);
    g_payOrder.merId = mer_id;
    g_invoiceCheckReq.mer_id = mer_id;
    g_bonusCheckReq.mer_id = mer_id;
    if (!merchant_ok) {
        return; // its box has answered
    }
    run_operation(mer_id, merDepId.str(), merTermId.str(), kAddValueDeviceId);
}

void SoftposInterface::add_value_signed_in() {
    CashierWindows* windows = cashier_windows();
    if (g_serviceCode == kInvoiceService) {
        check_invoice(windows);
    } else if (g_serviceCode == kPointsService) {
        check_points(windows);
    } else {
        show_message_box_hooked(gbk_text("不支持此服务"), g_serviceCode);
    }
}
