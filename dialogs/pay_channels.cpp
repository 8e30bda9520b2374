// The channel flows of PayChannelDispatcher: the bank-card terminal, member payment and cash.

#include "dialogs/dlg_cash_new.h"
#include "dialogs/dlg_cash_now.h"
#include "dialogs/dlg_membership_pay.h"
#include "dialogs/dlg_pay_done.h"
#include "dialogs/dlg_terminal_select.h"
#include "dialogs/message_boxes.h"
#include "dialogs/pay_channel_dispatcher.h"
#include "gateway/gateway.h"
#include "service/service.h"

namespace {

void show_request_failed(wxWindow* parent) {
    show_message_box(gbk_text("交易失败"), gbk_text("请求服务器错误，请联系管理员"), parent);
}

void show_bad_reply(wxWindow* parent) {
    show_message_box(gbk_text("交易失败"), gbk_text("服务器返回参数不正确，请联系管理员"),
                     parent);
}

// The terminal the order goes to: the only one, or the cashier's choice among several;
// null when the cashier chose none.
const TermInfo* choose_terminal(const std::vector<TermInfo>& terminals, wxWindow* parent) {
    if (terminals.size() == 1) {
        return &terminals.front();
    }
    std::vector<CString> names;
    for (const TermInfo& terminal : terminals) {
        names.emplace_back(terminal.mobile);
    }
    CDlgTerminalSelect chooser(parent);
    chooser.set_terminals(names);
    chooser.DoModal(); // its end code says nothing: the selection does
    const int index = chooser.get_selection();
    if (index < 0 || index >= static_cast<int>(terminals.size())) {
        return nullptr;
    }
    return &terminals[static_cast<size_t>(index)];
}

BankcardOrderRequest bankcard_order(const std::string& gate_id, const TermInfo& terminal) {
    BankcardOrderRequest order;
    order.mer_id = g_payOrder.merId;
    order.mer_dep_id = g_payOrder.merDepId;
    order.mer_term_id = g_payOrder.merTermId;
    order.mer_ord_date = g_payOrder.merOrdDate;
    order.mer_ord_id = g_payOrder.merOrdId;
    order.gate_id = gate_id;
    order.ord_detail = g_payOrder.ordDetail;
    order.ord_amt = g_payOrder.ordAmt;
    order.user_id = g_payOrder.userId;
    order.push_user_id = terminal.push_user_id;
    order.addi_info = g_payOrder.addiInfo;
    return order;
}

GateInfo cash_gate() {
    GateInfo gate;
    gate.gate_id = "0025";
    gate.show_type = "01";
    return gate;
}

} // namespace

bool PayChannelDispatcher::pay_by_pos_terminal(const std::string& gate_id) {
    g_termListReq.mer_id = g_payOrder.merId;
    g_termListReq.mer_dep_id = g_payOrder.merDepId;
    if (g_gatewayClient.bankcard_get_term_list(g_termListReq, &g_termListResp) == 0) {
        show_request_failed(parent());
        return false;
    }
    if (g_termListResp.result_code != "0000") {
        show_failure_box(CString(g_termListResp.result_code),
                         CString(g_termListResp.result_desc), parent());
        return false;
    }
    if (g_termListResp.term_list.empty()) {
        show_message_box(gbk_text("用户错误"), gbk_text("未查到登录状态的pos终端"), parent());
        return false;
    }
    const TermInfo* terminal = choose_terminal(g_termListResp.term_list, parent());
    if (!terminal) {
        return false;
    }
    // The order only goes to the terminal, where the customer pays: a reply must report it in
    // progress, and one that reports it paid at once is a bad reply.
    const int sent =
        g_gatewayClient.bankcard_create_order(bankcard_order(gate_id, *terminal),
                                              &g_bankcardOrderResp);
    const std::string& state = g_bankcardOrderResp.ord_stat;
    if (sent == 0) {
        show_request_failed(parent());
    } else if (g_bankcardOrderResp.result_code != "0000") {
        show_failure_box(CString(g_bankcardOrderResp.result_code),
                         CString(g_bankcardOrderResp.result_desc), parent());
    } else if (state == "02" || state == "01") {
        CASHNOW(parent(), 1).DoModal(); // "0024" counts as still paying here
    } else if (state == "99") {
        show_failure_box(CString(state), CString(g_bankcardOrderResp.result_desc), parent());
    } else {
        show_bad_reply(parent());
    }
    end_owner(kChannelDone);
    return true;
}

void PayChannelDispatcher::open_member_pay() {
    CDlgMembershipPay(parent()).DoModal(); // it pays by itself; its end code says nothing
}

// A cash payment is complete when the server answers: no waiting state.
void PayChannelDispatcher::pay_cash() {
    CDlgCashNew entry(fen_value(g_payOrder.ordAmt), parent());
    if (entry.DoModal() != IDOK) {
        // the owner's answer is the pay record as the pay flow preset it
        end_owner(kChannelDone);
        return;
    }
    g_softposInterface.set_gateway(cash_gate());
    g_softposInterface.set_acc_id(CString("cash"));
    const int sent = g_softposInterface.pay_asking_when_lost(g_payOrder);
    const std::string& state = g_payResp.pay_result_code;
    if (sent == 0) {
        show_request_failed(parent());
    } else if (g_payResp.result_code != "0000") {
        show_failure_box(CString(g_payResp.result_code), CString(g_payResp.result_desc),
                         parent());
    } else if (state == "00") {
        CDlgPayDone(parent()).DoModal();
    } else if (state == "99") {
        show_failure_box(CString(state), CString(g_payResp.pay_result_desc), parent());
    } else {
        show_bad_reply(parent());
    }
    end_owner(kChannelDone);
}
