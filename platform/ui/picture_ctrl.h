#pragma once
// The picture control of the templates. wxStaticBitmap has no window of its own on GTK,
// so it can neither report a click nor be painted into; this small window class can: it
// shows a bitmap (at its own size, at the top left or centred), draws a black frame when
// asked, runs a paint hook after that (the cashier dialog paints its logos so), and with
// the notify style reports a press of the left button as a command (wxEVT_BUTTON with the
// control's id, as a Windows static reports STN_CLICKED).

#include <functional>
#include <wx/bitmap.h>
#include <wx/window.h>

namespace platform::ui {

class PictureCtrl : public wxWindow {
public:
    // notify: report clicks; black_frame: a one-pixel black frame; centred: the bitmap
    // centred in the control (else at the top left).
    PictureCtrl(wxWindow* parent, int id, const wxRect& rect, bool notify, bool black_frame,
                bool centred);

    void set_bitmap(const wxBitmap& bitmap);
    const wxBitmap& bitmap() const { return bitmap_; }
    // Runs after the bitmap and frame are drawn, with the control's client size.
    void set_paint_hook(std::function<void(wxDC&, const wxSize&)> hook);
    // The colour under the bitmap (the parent dialog's paint colour by default).
    void set_fill(const wxColour& colour);
    bool notifies() const { return notify_; }
    // A static of Windows: never a stop of the keyboard focus, not even when clicked.
    bool AcceptsFocus() const override { return false; }

private:
    void on_paint(wxPaintEvent& event);
    void on_left_down(wxMouseEvent& event);

    wxBitmap bitmap_;
    std::function<void(wxDC&, const wxSize&)> hook_;
    wxColour fill_;
    bool notify_;
    bool black_frame_;
    bool centred_;
};

} // namespace platform::ui
