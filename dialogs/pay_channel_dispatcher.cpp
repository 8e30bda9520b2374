#include "dialogs/pay_channel_dispatcher.h"

#include "dialogs/dlg_barcode.h"
#include "dialogs/dlg_card_pay.h"
#include "dialogs/dlg_cash_now.h"
#include "dialogs/dlg_onsite.h"
#include "dialogs/dlg_wanda_pay.h"
#include "dialogs/message_boxes.h"
#include "gateway/gateway.h"
#include "service/service.h"

namespace {

bool is_one_of(const std::string& code, std::initializer_list<const char*> codes) {
    for (const char* c : codes) {
        if (code == c) {
            return true;
        }
    }
    return false;
}

} // namespace

// In this order, the first row that names the code:
//   "0028"                          Wanda payment dialog, then the owner ends
//   "0031" "0036" "0045" "0057"     card payment dialog; the owner ends on IDOK
//   "0033" "0034"                   MapService channel (outside library)
//   "0035" "0042"                   pay at the POS terminal; the owner ends (6 or 1)
//   "0052"                          on-site collection dialog, then the owner ends
//   "0056"                          insurance-card channel (outside library)
//   "0055"                          member payment, then the owner ends
//   "0062" "0061"                   bank-card terminal channel; the owner ends once sent
//   any other code, "" included     code entry; the owner ends when it returns 5
void PayChannelDispatcher::dispatch(const std::string& gate_id) {
    if (gate_id == "0028") {
        CDlgWandaPay(parent()).DoModal(); // ends the owner whatever it did
        end_owner(kChannelDone);
    } else if (is_one_of(gate_id, {"0031", "0036", "0045", "0057"})) {
        if (CDlgCardPay(parent()).DoModal() == IDOK) {
            end_owner(kChannelDone);
        }
    } else if (is_one_of(gate_id, {"0033", "0034"})) {
        pay_by_map_service(gate_id); // ends the owner on every path
    } else if (is_one_of(gate_id, {"0035", "0042"})) {
        pay_at_pos();
    } else if (gate_id == "0052") {
        DialogOnsite(parent()).DoModal(); // ends the owner whatever it did
        end_owner(kChannelDone);
    } else if (gate_id == "0056") {
        pay_by_insurance_card(); // ends the owner on every path
    } else if (gate_id == "0055") {
        open_member_pay();
        end_owner(kChannelDone);
    } else if (is_one_of(gate_id, {"0062", "0061"})) {
        if (pay_by_pos_terminal(gate_id)) {
            end_owner(kChannelDone); // the channel ended it already; a second end is harmless
        }
    } else {
        if (CDlgBarcode(parent()).DoModal() == kBarcodeAttempted) {
            end_owner(kChannelDone);
        }
    }
}

// The pay request only creates the order, which the customer then pays at the terminal: a
// reply must report it in progress, and one that reports it paid at once is a bad reply.
void PayChannelDispatcher::pay_at_pos() {
    g_softposInterface.set_acc_id(CString("default"));
    if (g_softposInterface.pay(g_payOrder) == 0) {
        show_message_box(gbk_text("交易失败"), gbk_text("请求服务器错误，请联系管理员"), parent());
        end_owner(kChannelRequestFailed);
        return;
    }
    const std::string& state = g_payResp.pay_result_code;
    if (g_payResp.result_code != "0000") {
        show_failure_box(CString(g_payResp.result_code), CString(g_payResp.result_desc),
                         parent());
    } else if (state == "02" || state == "01") {
        CASHNOW(parent(), 0).DoModal();
    } else if (state == "99") {
        show_failure_box(CString(state), CString(g_payResp.pay_result_desc), parent());
    } else {
        show_message_box(gbk_text("交易失败"), gbk_text("服务器返回参数不正确，请联系管理员"),
                         parent());
    }
    end_owner(kChannelDone);
}

void PayChannelDispatcher::end_owner(int code) {
    owner_->EndDialog(code);
}

wxWindow* PayChannelDispatcher::parent() const {
    return owner_->GetWindow();
}
