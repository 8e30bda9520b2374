/*
 * Shows the figures of the pay reply held in the global g_payResp. They are read once, in
 * OnInitDialog, so the reply must be filled before the dialog runs.
 */
#include "dialogs/dlg_pay_done.h"

#include "dialogs/skin.h"
#include "gateway/gateway.h"
#include "service/service.h"

namespace {

const char kHeiTi[] = "\xba\xda\xcc\xe5";                 // 黑体
const char kYaHei[] = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda"; // 微软雅黑
constexpr COLORREF kSuccessColour = 0x15BA3F;
constexpr COLORREF kBodyColour = 0x4A4A4A;
constexpr COLORREF kLabelColour = 0x9B9B9B;

} // namespace

CDlgPayDone::CDlgPayDone(wxWindow* parent) : CDialog(kTemplateId, parent) {
    // The key carries IDOK and the class has no OnOK of its own, so the base dialog ends the run.
    bind_control(IDOK, ok_key_);
}

bool CDlgPayDone::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    apply_skin(*this, skin);
    headline_font_ = platform::ui::point_font(240, kHeiTi);
    amount_font_ = platform::ui::point_font(160, kHeiTi);
    label_font_ = platform::ui::point_font(160, kYaHei);
    set_up_skin_key(ok_key_, 8213, 8214, skin);
    set_item_look(*this, kHeadlineId, headline_font_, kSuccessColour, kSkinWhite);
    set_item_look(*this, kAmountId, amount_font_, kBodyColour, kSkinWhite);
    for (int id : {kAmountLabelId, kPointsLabelId, kPointsId}) {
        set_item_look(*this, id, label_font_, kLabelColour, kSkinWhite);
    }
    SetDlgItemText(kPointsId, CString(g_payResp.add_bonus));
    // The amount is held in fen and is formatted before the unit is appended, while the points
    // appear as the reply spells them.
    SetDlgItemText(kAmountId,
                   format_fen_text(CString(g_payResp.invoice_amt)) + gbk_text("元").c_str());
    apply_skin_region(*this, skin);
    return true;
}
