/*
 * Keeps the caller's title and text until the window exists, then writes them into the two statics
 * and sets font and colour for each. The OK key merely closes the box; the host's answer waits for
 * the destroy hook.
 */
#include "dialogs/dlg_general_failure.h"

#include "dialogs/skin.h"
#include "platform/ui/ui.h"
#include "service/service.h"

namespace {

const char kYaHei[] = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda"; // 微软雅黑
// Stored as 0x00BBGGRR: red F7, green 61, blue 4A.
constexpr COLORREF kTitleColour = 0x4A61F7;
constexpr COLORREF kTextColour = 0x4A4A4A;

} // namespace

CDlgGeneralFailure::CDlgGeneralFailure(CString title, CString text, wxWindow* parent)
    : CDialog(kTemplateId, parent), title_(std::move(title)), text_(std::move(text)) {
    bind_control(IDOK, ok_key_);
    // The message map: the OK key, and Enter as the template's default key, close the box.
    map_command(IDOK, [this] { OnOK(); });
}

bool CDlgGeneralFailure::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    SetDlgItemText(kTextId, text_);
    SetDlgItemText(kTitleId, title_);
    apply_skin(*this, skin);
    title_font_ = platform::ui::point_font(160, kYaHei);
    text_font_ = platform::ui::point_font(140, kYaHei);
    set_up_skin_key(ok_key_, 8213, 8214, skin);
    set_item_look(*this, kTitleId, title_font_, kTitleColour, kSkinWhite);
    set_item_look(*this, kTextId, text_font_, kTextColour, kSkinWhite);
    apply_skin_region(*this, skin);
    return true;
}

void CDlgGeneralFailure::OnDestroy() {
    // Both ways out, OnOK and cancelling, pass through the destruction of the window, so the
    // answer is delivered from this one place.
    deliver_box_answers();
}
