/*
 * Offers the terminal names in a hover list and keeps the choice in selection_, which stays -1
 * until a click or Enter sets it. The names must be set before the run, since the list is filled
 * once in OnInitDialog.
 */
#include "dialogs/dlg_terminal_select.h"

#include "dialogs/skin.h"

namespace {

const char kHeiTi[] = "\xba\xda\xcc\xe5"; // 黑体
constexpr COLORREF kHeadlineColour = 0x322D2D;

} // namespace

CDlgTerminalSelect::CDlgTerminalSelect(wxWindow* parent) : CDialog(kTemplateId, parent) {
    bind_control(kListId, list_);
    bind_control(IDCANCEL, close_key_);
}

bool CDlgTerminalSelect::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    apply_skin(*this, skin);
    headline_font_ = platform::ui::point_font(200, kHeiTi);
    set_up_skin_key(close_key_, 8087, 8086, skin);
    set_item_look(*this, kHeadlineId, headline_font_, kHeadlineColour, kSkinWhite);
    if (wxWindow* prompt = GetDlgItem(kPromptId)) {
        prompt->SetBackgroundColour(*wxWHITE);
    }
    list_.set_owner(this);
    for (const CString& name : terminal_names_) {
        list_.add_item(&name);
    }
    apply_skin_region(*this, skin);
    return true;
}

void CDlgTerminalSelect::OnOK() {
    selection_ = list_.current_selection();
    EndDialog(IDOK);
}

void CDlgTerminalSelect::on_list_clicked(int index) {
    // The choice is stored before the close is posted. Posting lets the list finish handling its
    // click before the dialog ends.
    selection_ = index;
    PostMessage(kCloseMessage);
}

void CDlgTerminalSelect::OnMessage(unsigned message, long wparam, long lparam) {
    (void)wparam;
    (void)lparam;
    if (message == kCloseMessage) {
        // Ends with IDCANCEL even after a click, but leaves selection_ as it is.
        OnCancel();
    }
}
