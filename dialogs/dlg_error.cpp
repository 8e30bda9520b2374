/*
 * Shows g_hostRefundResp.resultDesc, read from that global during OnInitDialog instead of being
 * passed to the constructor, so the refund answer must be in place before the box is run.
 */
#include "dialogs/dlg_error.h"

#include "dialogs/skin.h"
#include "gateway/gateway.h"
#include "service/service.h"

namespace {

const char kYaHei[] = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda"; // 微软雅黑
constexpr COLORREF kBodyColour = 0x4A4A4A;

} // namespace

CDlgError::CDlgError(wxWindow* parent) : CDialog(kTemplateId, parent) {
    bind_control(IDOK, ok_key_);
    // Ends with 5, not with IDOK, so a caller has to compare the modal result with
    // kErrorDialogDone.
    map_command(IDOK, [this] { EndDialog(kErrorDialogDone); });
}

bool CDlgError::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    apply_skin(*this, skin);
    text_font_ = platform::ui::point_font(140, kYaHei);
    set_up_skin_key(ok_key_, 8213, 8214, skin);
    set_item_look(*this, kTextId, text_font_, kBodyColour, kSkinWhite);
    SetDlgItemText(kTextId, g_hostRefundResp.resultDesc);
    apply_skin_region(*this, skin);
    return true;
}
