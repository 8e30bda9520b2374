/*
 * Builds a text control whose single-line form gets tighter CSS and whose digits-only form filters
 * typed characters in a wxEVT_CHAR handler before the native entry acts on them.
 */
#include "platform/ui/edit_ctrl.h"

namespace platform::ui {

EditCtrl::EditCtrl(wxWindow* parent, int id, const wxRect& rect, long wx_style, bool digits_only)
    : wxTextCtrl(parent, id, wxEmptyString, rect.GetPosition(), rect.GetSize(), wx_style),
      digits_only_(digits_only) {
    if (!(wx_style & wxTE_MULTILINE)) {
        GTKApplyCssStyle("entry { min-height: 0; padding-top: 0; padding-bottom: 0; "
                         "padding-left: 3px; padding-right: 3px; }");
    }
    if (digits_only_) {
        Bind(wxEVT_CHAR, &EditCtrl::on_char, this);
    }
}

void EditCtrl::on_char(wxKeyEvent& event) {
    int key = event.GetUnicodeKey();
    // control keys (backspace, arrows, clipboard shortcuts) pass; printable non-digits do not
    if (key != WXK_NONE && key >= 0x20 && key != WXK_DELETE && (key < '0' || key > '9')) {
        // Returning without Skip ends the event here, so 'a' (0x61) is not inserted, while '5'
        // reaches the Skip below.
        return;
    }
    event.Skip();
}

} // namespace platform::ui
