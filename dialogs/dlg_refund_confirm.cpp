/*
 * Puts the global g_refundReq before the cashier and reports the decision through the end code
 * alone. The order number and both amounts are read once, in OnInitDialog, so the request must be
 * filled before the dialog runs.
 */
#include "dialogs/dlg_refund_confirm.h"

#include "dialogs/skin.h"
#include "gateway/gateway.h"
#include "service/service.h"

namespace {

const char kHeiTi[] = "\xba\xda\xcc\xe5";                 // 黑体
const char kYaHei[] = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda"; // 微软雅黑
const char kYuanSign[] = "\xa3\xa4 ";                     // ￥ and a blank
constexpr COLORREF kHeadlineColour = 0x2D2D2D;
constexpr COLORREF kTextColour = 0x686868;
constexpr COLORREF kAmountColour = 0x44A4DF;

} // namespace

// For example "1234" gives "￥ 12.34" and "5" gives "￥ 0.05".
CString refund_yuan_text(const std::string& fen) {
    return CString(kYuanSign + fen_text_as_yuan(fen));
}

CDlgRefundConfirm::CDlgRefundConfirm(wxWindow* parent) : CDialog(kTemplateId, parent) {
    bind_control(IDOK, confirm_key_);
    bind_control(IDCANCEL, cancel_key_);
}

bool CDlgRefundConfirm::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    apply_skin(*this, skin);
    headline_font_ = platform::ui::point_font(240, kHeiTi);
    text_font_ = platform::ui::point_font(140, kYaHei);
    amount_font_ = platform::ui::point_font(200, kHeiTi);
    set_up_skin_key(confirm_key_, 8213, 8214, skin);
    set_up_skin_key(cancel_key_, 8217, 8218, skin);
    set_item_look(*this, kHeadlineId, headline_font_, kHeadlineColour, kSkinWhite);
    // The ids 9177 to 9179 have no constants in the class; they share the look of the order fields
    // and get no text here.
    for (int id : {kOrderIdId, kOrderAmountId, 9177, 9178, 9179}) {
        set_item_look(*this, id, text_font_, kTextColour, kSkinWhite);
    }
    set_item_look(*this, kRefundAmountId, amount_font_, kAmountColour, kSkinWhite);
    SetDlgItemText(kOrderIdId, CString(g_refundReq.mer_ord_id));
    SetDlgItemText(kOrderAmountId, refund_yuan_text(g_refundReq.ord_amt));
    SetDlgItemText(kRefundAmountId, refund_yuan_text(g_refundReq.refund_amt));
    apply_skin_region(*this, skin);
    return true;
}

void CDlgRefundConfirm::OnOK() {
    // Emptied only on confirmation and before the dialog ends, so the caller finds it empty on
    // IDOK; cancelling leaves the request untouched.
    g_refundReq.reserved.clear();
    EndDialog(IDOK);
}
