#include "dialogs/dlg_card_pay.h"

#include "dialogs/edit_limit.h"
#include "dialogs/message_boxes.h"
#include "dialogs/pay_current_order.h"
#include "dialogs/skin.h"
#include "gateway/gateway.h"
#include "service/service.h"

namespace {

const char kHeiTi[] = "\xba\xda\xcc\xe5";                 // 黑体
const char kYaHei[] = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda"; // 微软雅黑
constexpr COLORREF kTitleColour = 0x322D2D;
constexpr COLORREF kTextColour = 0x686868;

} // namespace

CDlgCardPay::CDlgCardPay(wxWindow* parent) : CDialog(kTemplateId, parent) {
    bind_control(IDOK, ok_key_);
    bind_control(IDCANCEL, cancel_key_);
    map_command(IDOK, [this] { on_confirm_key(); });
    map_change(kPasswordId, [this] { on_password_change(); });
}

bool CDlgCardPay::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    apply_skin(*this, skin);
    set_up_skin_key(ok_key_, 8213, 8214, skin);
    set_up_skin_key(cancel_key_, 8217, 8218, skin);
    // Sizes are in tenths of a point: 240 is a 24-point title.
    title_font_ = platform::ui::point_font(240, kHeiTi);
    edit_font_ = platform::ui::point_font(160, kYaHei);
    label_font_ = platform::ui::point_font(170, kYaHei);
    set_item_look(*this, kTitleId, title_font_, kTitleColour, kSkinWhite);
    set_item_look(*this, 9352, label_font_, kTextColour, kSkinWhite);
    set_item_look(*this, 9354, label_font_, kTextColour, kSkinWhite);
    set_item_look(*this, kCardId, edit_font_, kTextColour, kSkinWhite);
    set_item_look(*this, kPasswordId, edit_font_, kTextColour, kSkinWhite);
    apply_skin_region(*this, skin);
    return true;
}

void CDlgCardPay::on_password_change() {
    keep_edit_within(*this, kPasswordId, kPasswordLength);
}

void CDlgCardPay::on_confirm_key() {
    const CString card = GetDlgItemText(kCardId);
    const CString password = GetDlgItemText(kPasswordId);
    // The card is checked first, so with both fields empty the cashier hears about the card alone.
    if (card.IsEmpty()) {
        show_message_box(gbk_text("用户错误"), gbk_text("卡号不能为空"), GetWindow());
        SetDlgItemText(kCardId, CString());
        return;
    }
    // The change handler already cuts longer input, so this mainly catches passwords that are too
    // short, the empty one included.
    if (password.GetLength() != kPasswordLength) {
        show_message_box(gbk_text("用户错误"), gbk_text("密码位数不正确，请重新输入"),
                         GetWindow());
        SetDlgItemText(kPasswordId, CString());
        return;
    }
    g_softposInterface.set_acc_id(card);
    g_softposInterface.set_pay_password(password);
    // No result is looked at here: the dialog ends with IDOK whether or not the payment went
    // through.
    pay_current_order(GetWindow());
    EndDialog(IDOK);
}
