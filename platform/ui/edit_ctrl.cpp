#include "platform/ui/edit_ctrl.h"

#include <dlfcn.h>

namespace platform::ui {
namespace {

// The GTK calls that keep a read-only edit out of the focus chain and hide its caret; GTK is
// loaded by wx already (a multiline edit is a text view inside a scrolled window).
void keep_out_of_focus(wxTextCtrl& edit, bool multiline) {
    using SetFlag = void (*)(void*, int);
    using Child = void* (*)(void*);
    static auto set_can_focus =
        reinterpret_cast<SetFlag>(dlsym(RTLD_DEFAULT, "gtk_widget_set_can_focus"));
    static auto bin_child = reinterpret_cast<Child>(dlsym(RTLD_DEFAULT, "gtk_bin_get_child"));
    static auto cursor_visible =
        reinterpret_cast<SetFlag>(dlsym(RTLD_DEFAULT, "gtk_text_view_set_cursor_visible"));
    void* widget = edit.GetHandle();
    if (!widget || !set_can_focus) {
        return;
    }
    set_can_focus(widget, 0);
    if (multiline && bin_child) {
        if (void* view = bin_child(widget)) {
            set_can_focus(view, 0);
            if (cursor_visible) {
                cursor_visible(view, 0);
            }
        }
    }
}

} // namespace

EditCtrl::EditCtrl(wxWindow* parent, int id, const wxRect& rect, long wx_style, bool digits_only)
    : wxTextCtrl(parent, id, wxEmptyString, rect.GetPosition(), rect.GetSize(), wx_style),
      digits_only_(digits_only), read_only_((wx_style & wxTE_READONLY) != 0) {
    if (read_only_) {
        keep_out_of_focus(*this, (wx_style & wxTE_MULTILINE) != 0);
    }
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
