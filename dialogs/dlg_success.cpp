/*
 * Shows one success text, taken from text_ when the dialog opens.
 */
#include "dialogs/dlg_success.h"

#include "dialogs/skin.h"
#include "gateway/gateway.h"

namespace {

const char kHeiTi[] = "\xba\xda\xcc\xe5"; // 黑体
constexpr COLORREF kSuccessColour = 0x15BA3F;

} // namespace

// The default is set at construction, so a later set_text replaces it.
CDlgSuccess::CDlgSuccess(wxWindow* parent)
    : CDialog(kTemplateId, parent), text_(gbk_text("交易成功")) {
    bind_control(IDOK, ok_key_);
}

bool CDlgSuccess::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    apply_skin(*this, skin);
    text_font_ = platform::ui::point_font(240, kHeiTi);
    set_up_skin_key(ok_key_, 8213, 8214, skin);
    set_item_look(*this, kTextId, text_font_, kSuccessColour, kSkinWhite);
    // An empty text leaves the item as the template made it.
    if (!text_.IsEmpty()) {
        SetDlgItemText(kTextId, text_);
    }
    apply_skin_region(*this, skin);
    return true;
}
