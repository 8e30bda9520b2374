#include "dialogs/dlg_keyboard.h"

#include "dialogs/edit_limit.h"
#include "dialogs/message_boxes.h"
#include "dialogs/pay_current_order.h"
#include "dialogs/skin.h"
#include "gateway/gateway.h"
#include "service/service.h"

namespace {

const char kYaHei[] = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda"; // 微软雅黑
constexpr COLORREF kTextColour = 0x686868;

} // namespace

CKEYBOARD::CKEYBOARD(wxWindow* parent) : CDialog(kTemplateId, parent) {
    // Both keys are bound for their skin, but only IDOK gets a handler here; cancelling is left to
    // CDialog.
    bind_control(IDOK, ok_key_);
    bind_control(IDCANCEL, cancel_key_);
    map_command(IDOK, [this] { on_confirm_key(); });
    map_change(kPasswordId, [this] { on_password_change(); });
}

bool CKEYBOARD::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    apply_skin(*this, skin);
    label_font_ = platform::ui::point_font(180, kYaHei);
    password_font_ = platform::ui::point_font(160, kYaHei);
    set_item_look(*this, kPromptId, label_font_, kTextColour, kSkinWhite);
    set_item_look(*this, kPasswordId, password_font_, kTextColour, kSkinWhite);
    set_up_skin_key(ok_key_, 8213, 8214, skin);
    set_up_skin_key(cancel_key_, 8217, 8218, skin);
    apply_skin_region(*this, skin);
    return true;
}

void CKEYBOARD::on_password_change() {
    keep_edit_within(*this, kPasswordId, kPasswordLength);
}

void CKEYBOARD::on_confirm_key() {
    CString password = GetDlgItemText(kPasswordId);
    if (password.GetLength() != kPasswordLength) {
        show_message_box(gbk_text("用户错误"), gbk_text("密码位数不正确，请重新输入"),
                         GetWindow());
        // Clearing raises a change too, which returns at once because the length is 0.
        SetDlgItemText(kPasswordId, CString());
        return;
    }
    // Must precede pay_current_order, which is handed nothing but the parent window.
    g_softposInterface.set_pay_password(password);
    pay_current_order(GetWindow());
    // Closes with IDOK without looking at how the payment went; the result says only that one was
    // attempted.
    OnOK();
}
