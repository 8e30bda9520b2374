/*
 * Takes one typed or scanned code and turns it into a payment for the gateway already set in
 * g_softposInterface. The confirm key drives everything: the code is read from the edit, checked
 * against the gateway's rule, stored as the account code, and then routed by its first two
 * characters. Because the code is stored before the length checks, every refusal after the empty
 * check goes through refuse(), which clears the stored code and the edit and leaves the dialog
 * open.
 */
#include "dialogs/dlg_barcode.h"

#include "dialogs/dlg_keyboard.h"
#include "dialogs/gateway_match.h"
#include "dialogs/message_boxes.h"
#include "dialogs/pay_current_order.h"
#include "dialogs/skin.h"
#include "gateway/gateway.h"
#include "service/service.h"

namespace {

const char kHeiTi[] = "\xba\xda\xcc\xe5";                 // 黑体
const char kYaHei[] = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda"; // 微软雅黑
constexpr COLORREF kPromptColour = 0x4A4A4A;
constexpr COLORREF kCodeColour = 0x000000;

// The current gateway's rule, matched as a whole.
bool current_rule_matches(const std::string& code) {
    // The list holds one gateway, so index 0 is the only possible match.
    return match_gateway({g_softposInterface.get_gateway()}, code) == 0;
}

} // namespace

CDlgBarcode::CDlgBarcode(wxWindow* parent) : CDialog(kTemplateId, parent) {
    bind_control(IDOK, ok_key_);
    bind_control(IDCANCEL, cancel_key_);
    // Only the confirm key gets its own handler; cancelling is left to the dialog base.
    map_command(IDOK, [this] { on_confirm_key(); });
}

bool CDlgBarcode::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    apply_skin(*this, skin);
    label_font_ = platform::ui::point_font(180, kHeiTi);
    code_font_ = platform::ui::point_font(150, kYaHei);
    set_item_look(*this, kPromptId, label_font_, kPromptColour, kSkinWhite);
    set_item_look(*this, kCodeId, code_font_, kCodeColour, kSkinWhite);
    set_up_skin_key(ok_key_, 8213, 8214, skin);
    set_up_skin_key(cancel_key_, 8217, 8218, skin);
    apply_skin_region(*this, skin);
    return true;
}

void CDlgBarcode::on_confirm_key() {
    const std::string code = GetDlgItemText(kCodeId).str();
    if (code.empty()) {
        show_message_box(gbk_text("用户错误"), gbk_text("条码不能为空"), GetWindow());
        SetDlgItemText(kCodeId, CString());
        return;
    }
    if (!current_rule_matches(code)) {
        refuse("条码录入不正确，请录入正确条码");
        return;
    }
    g_softposInterface.set_acc_id(CString(code));
    // A one-character code is no problem: substr then gives that single character, which equals
    // neither prefix.
    const std::string prefix = code.substr(0, 2);
    if (prefix == "78") {
        if (code.size() != 16) {
            refuse("条码录入不正确，请录入正确条码");
            return;
        }
        // ends with 5 also when the password dialog is cancelled
        EndDialog(kBarcodeAttempted);
        if (CKEYBOARD(GetWindow()).DoModal() == IDOK) {
            EndDialog(kBarcodeAttempted);
        }
        return;
    }
    // Only "78" and "79" codes have a fixed length here; a code with another prefix is paid at
    // whatever length the gateway's rule accepted.
    if (prefix == "79" && code.size() != 18) {
        refuse("条码录入不正确，请录入正确条码");
        return;
    }
    pay_current_order(GetWindow());
    EndDialog(kBarcodeAttempted);
}

// A refused code leaves no account behind: the next payment must not carry it.
void CDlgBarcode::refuse(const char* text) {
    g_softposInterface.set_acc_id(CString());
    show_message_box(gbk_text("用户错误"), gbk_text(text), GetWindow());
    SetDlgItemText(kCodeId, CString());
}
