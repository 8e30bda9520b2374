// The channel flows of PayChannelDispatcher that pay through an outside party's library:
// the Ping An channel (MapService) and the insurance-card channel (InsuranceTrans). Both
// create the order with the server's pay, let the library take the money, report its
// answer with the notify and then ask for the order state.

#include "dialogs/dlg_pay_done.h"
#include "dialogs/message_boxes.h"
#include "dialogs/pay_channel_dispatcher.h"
#include "gateway/gateway.h"
#include "service/service.h"

namespace {

constexpr const char kServerError[] = "请求服务器错误，请联系管理员";

// The customer has paid through the library while the host will hear "not paid": the log
// keeps the order id for the shop to settle it.
void log_unreported_payment(const char* what) {
    write_log("outside payment library reported order " + g_payOrder.merOrdId + " (gateway " +
                  g_softposInterface.gate_id + ") paid, but " + what,
              kLogError);
}

} // namespace

void PayChannelDispatcher::pay_by_map_service(const std::string& gate_id) {
    g_softposInterface.set_acc_id(CString("default"));
    if (!pay_order_for_library()) {
        return;
    }
    if (!call_map_service(gate_id, g_payResp.params)) {
        show_message_box(gbk_text("平安付支付失败"), gbk_text("请重新发起!"), parent());
        end_owner(kChannelDone);
        return;
    }
    notify_from_map_service();
    report_library_payment(OutsideChannel::kPingAn);
}

void PayChannelDispatcher::notify_from_map_service() {
    g_notifyResp = NotifyReply{};
    g_notifyReq =
        map_service_notify(g_mapServiceResponse.record, g_payResp.pay_date, g_payResp.pay_seq);
}

void PayChannelDispatcher::pay_by_insurance_card() {
    g_softposInterface.set_acc_id(CString("frclcmf4057"));
    if (!pay_order_for_library()) {
        return;
    }
    // A library that cannot be loaded counts as one that answered nothing.
    const InsuranceAnswer answer = call_insurance_library(g_payResp.params);
    if (!outside_answer_paid(answer.strout)) {
        const std::string reason = answer.strout.size() > 2 ? answer.strout.substr(2) : "";
        show_message_box(gbk_text("普康卡支付失败"), CString(reason), parent());
        end_owner(kChannelDone);
        return;
    }
    g_notifyResp = NotifyReply{};
    g_notifyReq = insurance_notify(answer, g_payResp);
    report_library_payment(OutsideChannel::kInsuranceCard);
}

// The server's pay creates the order the library then pays. False (the owner ended) when
// it failed or was refused.
bool PayChannelDispatcher::pay_order_for_library() {
    if (g_softposInterface.pay(g_payOrder) == 0) {
        show_message_box(gbk_text("交易失败"), gbk_text(kServerError), parent());
        end_owner(kChannelDone);
        return false;
    }
    if (g_payResp.result_code != "0000") {
        show_failure_box(CString(g_payResp.result_code), CString(g_payResp.result_desc),
                         parent());
        end_owner(kChannelDone);
        return false;
    }
    return true;
}

// After the library paid: the notify, the order query and the outcome. The Ping An channel
// shows the server's own texts of the notify and the query without a parent and a refused
// query as a message box; the insurance channel over the owner, a refused query as a failure
// box.
void PayChannelDispatcher::report_library_payment(OutsideChannel channel) {
    const bool ping_an = channel == OutsideChannel::kPingAn;
    wxWindow* server_text_parent = ping_an ? nullptr : parent();
    if (g_gatewayClient.trans_notify(g_notifyReq, &g_notifyResp) == 0) {
        log_unreported_payment("the notify got no reply");
        show_message_box(gbk_text("通知失败"), gbk_text(kServerError), parent());
    } else if (g_notifyResp.result_code != "0000") {
        log_unreported_payment(("the notify was refused: " + g_notifyResp.result_code).c_str());
        show_message_box(gbk_text("通知失败"), CString(g_notifyResp.result_desc),
                         server_text_parent);
    } else if (g_softposInterface.trans_query(g_queryReq) == 0) {
        log_unreported_payment("the order query got no reply");
        show_message_box(gbk_text("查询失败"), gbk_text(kServerError), parent());
    } else if (g_queryResp.result_code != "0000") {
        log_unreported_payment(
            ("the order query was refused: " + g_queryResp.result_code).c_str());
        if (ping_an) {
            show_message_box(gbk_text("查询失败"), CString(g_queryResp.result_desc), nullptr);
        } else {
            show_failure_box(CString(g_queryResp.result_code),
                             CString(g_queryResp.result_desc), parent());
        }
    } else if (g_queryResp.ord_stat == "00") {
        CDlgPayDone(parent()).DoModal();
    } else {
        show_failure_box(CString(g_queryResp.ord_stat), CString(g_queryResp.result_desc),
                         parent());
    }
    end_owner(kChannelDone);
}
