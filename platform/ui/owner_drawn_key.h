#pragma once
// The window of an owner-drawn push button, with what every such key needs of the framework
// and nothing of its look. It tracks the mouse over it (hot), a press held by the mouse,
// which it captures until the button goes up, or by the space bar (pressed), and the
// keyboard focus; a release over the key or of the space bar sends the button command
// (wxEVT_BUTTON with the key's id, as a Windows button reports BN_CLICKED). When it is
// disabled it hands the focus to the next tab stop of its dialog, as the dialog manager
// does. A subclass draws the key in paint() and hears every change of state in
// state_changed(); no GTK button face ever shows.

#include <wx/control.h>
#include <wx/dc.h>

namespace platform::ui {

class OwnerDrawnKey : public wxControl {
public:
    OwnerDrawnKey(wxWindow* parent, int id, const wxRect& rect, const wxString& caption);

    bool hot() const { return hot_; }
    bool pressed() const { return pressed_; }
    // As of the last focus event or paint.
    bool focused() const { return focused_; }
    // Ends the hover look (the mouse left, the dialog went inactive, the key lost its focus).
    void end_hover();

    bool AcceptsFocus() const override { return IsShown() && IsEnabled(); }
    bool Enable(bool enable = true) override;

protected:
    // Draws the whole key into rect (the client area).
    virtual void paint(wxDC& dc, const wxRect& rect) = 0;
    // hot, pressed or focused changed; the default repaints the key.
    virtual void state_changed() { Refresh(true); }

    wxSize DoGetBestSize() const override { return GetSize(); }

private:
    void on_paint(wxPaintEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_leave(wxMouseEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void on_set_focus(wxFocusEvent& event);
    void on_kill_focus(wxFocusEvent& event);
    void on_activate(wxActivateEvent& event);
    void on_key_down(wxKeyEvent& event);
    void on_key_up(wxKeyEvent& event);
    void set_pressed(bool pressed);
    void click();
    void focus_next_tab_stop();

    bool hot_ = false;
    bool pressed_ = false;
    bool focused_ = false;
    bool captured_ = false;
    bool space_down_ = false;
};

} // namespace platform::ui
