/*
 * Paints a control in fixed layers, each over the last: the fill colour, the bitmap, the black
 * frame and the hook. The setters only store their value and ask for a repaint, so all drawing
 * happens in on_paint. A left press takes a separate path and becomes a button command when notify
 * is set.
 */
#include "platform/ui/picture_ctrl.h"

#include <wx/dcclient.h>

namespace platform::ui {

PictureCtrl::PictureCtrl(wxWindow* parent, int id, const wxRect& rect, bool notify,
                         bool black_frame, bool centred)
    : wxWindow(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE),
      fill_(parent->GetBackgroundColour()), notify_(notify), black_frame_(black_frame),
      centred_(centred) {
    // No background is erased before painting, so the fill in on_paint must cover the whole client
    // area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &PictureCtrl::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &PictureCtrl::on_left_down, this);
}

void PictureCtrl::set_bitmap(const wxBitmap& bitmap) {
    bitmap_ = bitmap;
    Refresh(false);
}

void PictureCtrl::set_paint_hook(std::function<void(wxDC&, const wxSize&)> hook) {
    hook_ = std::move(hook);
    Refresh(false);
}

void PictureCtrl::set_fill(const wxColour& colour) {
    fill_ = colour;
    Refresh(false);
}

void PictureCtrl::on_paint(wxPaintEvent&) {
    wxPaintDC dc(this);
    wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(fill_));
    dc.DrawRectangle(wxPoint(0, 0), size);
    if (bitmap_.IsOk()) {
        wxPoint at(0, 0);
        if (centred_) {
            // A bitmap 40 wide in a control 100 wide starts at x = 30; one 140 wide starts at -20
            // and loses 20 pixels on each side.
            at = wxPoint((size.x - bitmap_.GetWidth()) / 2, (size.y - bitmap_.GetHeight()) / 2);
        }
        dc.DrawBitmap(bitmap_, at, true);
    }
    if (black_frame_) {
        dc.SetPen(*wxBLACK_PEN);
        // Without the transparent brush the frame's rectangle would paint over the bitmap.
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(wxPoint(0, 0), size);
    }
    if (hook_) {
        hook_(dc, size);
    }
}

void PictureCtrl::on_left_down(wxMouseEvent& event) {
    event.Skip();
    if (!notify_ || !IsEnabled()) {
        return;
    }
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    ProcessWindowEvent(click);
}

} // namespace platform::ui
