/*
 * Two closing notices built alike: the constructor wires the key, OnInitDialog dresses the
 * controls. The success box has no text of its own to fill in, while the failure box writes the
 * reason it was given beforehand.
 */
#include "dialogs/dlg_invoice_outcome.h"

#include "dialogs/skin.h"

namespace {

const char kYaHei[] = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda"; // 微软雅黑
constexpr COLORREF kTextColour = 0x686868;

} // namespace

CDlgInvoiceRequestSuccess::CDlgInvoiceRequestSuccess(wxWindow* parent)
    : CDialog(kTemplateId, parent) {
    // The key's id is 9123 and not IDOK, so a click ends the box with IDOK only through this
    // mapping.
    bind_control(kOkId, ok_key_);
    map_command(kOkId, [this] { OnOK(); });
}

bool CDlgInvoiceRequestSuccess::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    apply_skin(*this, skin);
    text_font_ = platform::ui::point_font(160, kYaHei);
    set_up_skin_key(ok_key_, 8213, 8214, skin);
    set_item_look(*this, kTextId, text_font_, kTextColour, kSkinWhite);
    return true;
}

CDlgInvoiceRequestFail::CDlgInvoiceRequestFail(wxWindow* parent) : CDialog(kTemplateId, parent) {
    bind_control(kOkId, ok_key_);
    map_command(kOkId, [this] { OnOK(); });
}

bool CDlgInvoiceRequestFail::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    apply_skin(*this, skin);
    text_font_ = platform::ui::point_font(160, kYaHei);
    set_up_skin_key(ok_key_, 8213, 8214, skin);
    set_item_look(*this, kHeadlineId, text_font_, kTextColour, kSkinWhite);
    // Read once here, so set_reason has to come before DoModal; without it the reason is an empty
    // text.
    SetDlgItemText(kReasonId, reason_);
    set_item_look(*this, kReasonId, text_font_, kTextColour, kSkinWhite);
    return true;
}
