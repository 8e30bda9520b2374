/*
 * Holds the code and the reason from construction until the window exists, then writes them into
 * the statics and dresses the box. The paint hook adds the rule, which is no control of the
 * template. The destroy hook answers the host.
 */
#include "dialogs/dlg_failure.h"

#include <wx/pen.h>

#include "dialogs/skin.h"
#include "platform/ui/ui.h"
#include "service/service.h"

namespace {

const char kYaHei[] = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda"; // 微软雅黑
// A COLORREF is 0x00BBGGRR, so this is red F7, green 61, blue 4A: a red, not a blue.
constexpr COLORREF kHeadlineColour = 0x4A61F7;
constexpr COLORREF kBodyColour = 0x9A9A9A;
constexpr COLORREF kRuleColour = 0xE5E5E5;

} // namespace

CDlgFailure::CDlgFailure(CString code, CString reason, wxWindow* parent)
    : CDialog(kTemplateId, parent), code_(std::move(code)), reason_(std::move(reason)) {
    bind_control(IDOK, ok_key_);
    // The message map: the OK key, and Enter as the template's default key, close the box.
    map_command(IDOK, [this] { OnOK(); });
}

bool CDlgFailure::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    SetDlgItemText(kReasonId, reason_);
    SetDlgItemText(kCodeId, code_);
    apply_skin(*this, skin);
    headline_font_ = platform::ui::point_font(160, kYaHei);
    body_font_ = platform::ui::point_font(120, kYaHei);
    set_up_skin_key(ok_key_, 8213, 8214, skin);
    set_item_look(*this, kHeadlineId, headline_font_, kHeadlineColour, kSkinWhite);
    for (int id : {kCodeLabelId, kReasonLabelId, kCodeId, kReasonId}) {
        set_item_look(*this, id, body_font_, kBodyColour, kSkinWhite);
    }
    apply_skin_region(*this, skin);
    // Label and value are hidden as a pair; hiding one alone would leave a stray half of the code
    // line.
    show_item(kCodeLabelId, false);
    show_item(kCodeId, false);
    return true;
}

void CDlgFailure::OnPaint(wxDC& dc) {
    // the rule between the headline and the reason
    dc.SetPen(wxPen(platform::ui::colour_from_colorref(kRuleColour), 2));
    dc.DrawLine(25, 210, 334, 210);
}

void CDlgFailure::OnDestroy() {
    // Tied to the end of the window and not to the OK key, so that leaving by Esc answers the host
    // as well.
    deliver_box_answers();
}
