/*
 * Shows a title and a text in a small modal dialog with one key. show_assist_message fills both
 * strings before DoModal, because OnInitDialog copies them into the controls.
 */
#include "assistant/dlg_assist_message.h"

#include "assistant/assist_look.h"

namespace {

constexpr COLORREF kTitleColour = assist_rgb(247, 97, 74);
constexpr COLORREF kTextColour = assist_rgb(74, 74, 74);
constexpr int kOkHotIcon = 2027;
constexpr int kOkIcon = 2028;
constexpr int kCornerEllipse = 30;

} // namespace

CDlgAssistMessage::CDlgAssistMessage(wxWindow* parent) : CDialog(kTemplateId, parent) {
    // Only the key's skin is bound: with the id IDOK it needs no mapped command.
    bind_control(IDOK, ok_key_);
}

bool CDlgAssistMessage::OnInitDialog() {
    SetDlgItemText(kTitleId, title);
    SetDlgItemText(kTextId, text);
    set_paint_colour(kAssistWhite);
    title_font_ = assist_font(16);
    text_font_ = assist_font(14);
    set_up_assist_key(ok_key_, kOkHotIcon, kOkIcon, false);
    set_item_look(*this, kTitleId, title_font_, kTitleColour, kAssistWhite);
    set_item_look(*this, kTextId, text_font_, kTextColour, kAssistWhite);
    set_rounded_region(kCornerEllipse);
    return true;
}

void show_assist_message(const CString& title, const CString& text, wxWindow* parent) {
    CDlgAssistMessage message(parent);
    message.title = title;
    message.text = text;
    // Blocks until the dialog is closed, so the local object outlives its window.
    message.DoModal();
}
