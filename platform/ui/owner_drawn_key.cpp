/*
 * Turns mouse, keyboard, focus and activation events into the hot, pressed and focused flags and
 * tells the subclass through state_changed(), whose default repaint leads back to paint(). A press
 * starts in on_left_down or on_key_down and ends in the matching release handler, which clears the
 * pressed look and then calls click(). Disabling the key looks up its dialog in the open dialog
 * list to find where the focus goes.
 */
#include "platform/ui/owner_drawn_key.h"

#include <wx/dcclient.h>
#include <wx/toplevel.h>

#include "platform/ui/dialog.h"
#include "platform/ui/open_dialogs.h"

namespace platform::ui {

OwnerDrawnKey::OwnerDrawnKey(wxWindow* parent, int id, const wxRect& rect,
                             const wxString& caption)
    : wxControl(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE) {
    SetLabel(caption);
    // wx erases nothing before the paint event with this style, so the subclass's paint() has to
    // cover the whole client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &OwnerDrawnKey::on_paint, this);
    Bind(wxEVT_ENTER_WINDOW, &OwnerDrawnKey::on_motion, this);
    Bind(wxEVT_MOTION, &OwnerDrawnKey::on_motion, this);
    Bind(wxEVT_LEAVE_WINDOW, &OwnerDrawnKey::on_leave, this);
    Bind(wxEVT_LEFT_DOWN, &OwnerDrawnKey::on_left_down, this);
    // a double click counts as a second press, so fast clicks are separate clicks
    Bind(wxEVT_LEFT_DCLICK, &OwnerDrawnKey::on_left_down, this);
    Bind(wxEVT_LEFT_UP, &OwnerDrawnKey::on_left_up, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &OwnerDrawnKey::on_capture_lost, this);
    Bind(wxEVT_SET_FOCUS, &OwnerDrawnKey::on_set_focus, this);
    Bind(wxEVT_KILL_FOCUS, &OwnerDrawnKey::on_kill_focus, this);
    Bind(wxEVT_KEY_DOWN, &OwnerDrawnKey::on_key_down, this);
    Bind(wxEVT_KEY_UP, &OwnerDrawnKey::on_key_up, this);
    if (wxWindow* top = wxGetTopLevelParent(parent)) {
        // Activation events go to the top-level window, not to its children, so the key listens
        // there to drop its hover look when the window goes inactive.
        top->Bind(wxEVT_ACTIVATE, &OwnerDrawnKey::on_activate, this);
    }
}

void OwnerDrawnKey::end_hover() {
    if (hot_) {
        hot_ = false;
        state_changed();
    }
}

bool OwnerDrawnKey::Enable(bool enable) {
    const bool changed = wxControl::Enable(enable);
    // The base call returns true only on a real change, so disabling a key twice moves the focus
    // once. A key that is not on screen leaves the focus alone.
    if (changed && !enable) {
        if (IsShownOnScreen()) {
            focus_next_tab_stop();
        }
        end_hover();
    }
    Refresh();
    return changed;
}

void OwnerDrawnKey::on_paint(wxPaintEvent&) {
    wxPaintDC dc(this);
    focused_ = HasFocus();
    paint(dc, wxRect(GetClientSize()));
}

void OwnerDrawnKey::on_motion(wxMouseEvent& event) {
    event.Skip();
    const bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
    // Acts only when the pointer crosses the edge: dragging out of a held key clears pressed_,
    // dragging back sets it, and moves on one side cause no repaint here.
    if (captured_ && pressed_ != inside) {
        // a held key looks pressed only while the mouse is over it
        set_pressed(inside);
    }
    // A drag that began elsewhere does not light up the key as it passes over. A key that is
    // already hot goes on to the test below, so it can still lose the look.
    if (event.LeftIsDown() && !hot_) {
        return;
    }
    // While the mouse is captured, motion arrives here even when the pointer is over another
    // window, so ask which window really lies under it.
    wxWindow* under = wxFindWindowAtPoint(ClientToScreen(event.GetPosition()));
    if (under == this) {
        if (!hot_) {
            hot_ = true;
            state_changed();
        }
    } else {
        end_hover();
    }
}

void OwnerDrawnKey::on_leave(wxMouseEvent& event) {
    event.Skip();
    end_hover();
}

void OwnerDrawnKey::on_left_down(wxMouseEvent& event) {
    if (!IsEnabled()) {
        return;
    }
    SetFocus();
    if (!HasCapture()) {
        CaptureMouse();
    }
    captured_ = true;
    set_pressed(true);
    event.Skip(false);
}

void OwnerDrawnKey::on_left_up(wxMouseEvent& event) {
    if (!captured_) {
        return;
    }
    // Cleared before the capture is released, so the press is already over for any handler that
    // runs from here on.
    captured_ = false;
    if (HasCapture()) {
        ReleaseMouse();
    }
    const bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
    set_pressed(false);
    // A release outside the key cancels the press, and so does disabling the key while it is held.
    // The command goes last: its handler finds the key released, and no member is read after it.
    if (inside && IsEnabled()) {
        click();
    }
}

void OwnerDrawnKey::on_capture_lost(wxMouseCaptureLostEvent&) {
    captured_ = false;
    pressed_ = false;
    end_hover();
}

void OwnerDrawnKey::on_set_focus(wxFocusEvent& event) {
    event.Skip();
    focused_ = true;
    state_changed();
}

void OwnerDrawnKey::on_kill_focus(wxFocusEvent& event) {
    event.Skip();
    focused_ = false;
    end_hover();
    state_changed();
}

void OwnerDrawnKey::on_activate(wxActivateEvent& event) {
    event.Skip();
    if (!event.GetActive()) {
        end_hover();
    }
}

// The space bar presses a focused key as the mouse does.
void OwnerDrawnKey::on_key_down(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_SPACE) {
        event.Skip();
        return;
    }
    // Key repeat of a held space bar comes through here again and only sets the same state; the
    // command waits for the release.
    space_down_ = true;
    set_pressed(true);
}

void OwnerDrawnKey::on_key_up(wxKeyEvent& event) {
    // A space release without a press seen by this key is passed on, so a space bar pressed in
    // another window and let go here is no click.
    if (event.GetKeyCode() != WXK_SPACE || !space_down_) {
        event.Skip();
        return;
    }
    space_down_ = false;
    set_pressed(false);
    click();
}

void OwnerDrawnKey::set_pressed(bool pressed) {
    pressed_ = pressed;
    state_changed();
}

void OwnerDrawnKey::click() {
    wxCommandEvent command(wxEVT_BUTTON, GetId());
    command.SetEventObject(this);
    // A command event travels up from the key to its parents, so the dialog can handle it by the
    // key's id.
    ProcessWindowEvent(command);
}

// As the dialog manager does for a disabled control: the next tab stop, else the parent.
void OwnerDrawnKey::focus_next_tab_stop() {
    wxWindow* parent = GetParent();
    for (CDialog* dialog : open_dialogs()) {
        if (dialog->GetWindow() == parent) {
            if (wxWindow* next = dialog->GetNextDlgTabItem(this)) {
                next->SetFocus();
                return;
            }
            // The dialog was found but has no next tab stop, so the parent takes the focus below.
            break;
        }
    }
    parent->SetFocus();
}

} // namespace platform::ui
