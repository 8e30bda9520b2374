#pragma once
// The edit control of the templates. A GTK entry asks for a minimum height (its theme's
// padding and min-height) above several of the design's edits; the edit drops them, so it
// takes its template height and the text stays inside. The digits-only style refuses
// other typed characters, as a Windows ES_NUMBER edit does. A read-only edit only shows its
// text: it never takes the keyboard focus (by tab, click or call) and shows no caret.

#include <wx/textctrl.h>

namespace platform::ui {

class EditCtrl : public wxTextCtrl {
public:
    EditCtrl(wxWindow* parent, int id, const wxRect& rect, long wx_style, bool digits_only);

    bool AcceptsFocus() const override { return !read_only_ && wxTextCtrl::AcceptsFocus(); }
    void SetFocus() override {
        if (!read_only_) {
            wxTextCtrl::SetFocus();
        }
    }

private:
    void on_char(wxKeyEvent& event);

    bool digits_only_;
    bool read_only_;
};

} // namespace platform::ui
