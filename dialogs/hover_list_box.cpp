/*
 * Draws a list of texts and follows the mouse over it, telling an owner which entry was clicked.
 * The inner window receives the events and forwards them to the control, which holds the items and
 * the selection. create_window resets that state, so items have to be added after it, and
 * window_destroyed cuts the link between the two in both directions.
 */
#include "dialogs/hover_list_box.h"

#include <wx/control.h>
#include <wx/dcclient.h>

#include "dialogs/dlg_terminal_select.h"

namespace {

const char kSongTi[] = "\xcb\xce\xcc\xe5"; // 宋体
constexpr int kTextLeft = 15;

} // namespace

// The list's window: it paints the items and passes the mouse to its owner.
class CHoverListBox::Window : public wxControl {
public:
    Window(CHoverListBox* owner, wxWindow* parent, int id, const wxRect& rect)
        : wxControl(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_SIMPLE | wxVSCROLL),
          owner_(owner) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            if (owner_) {
                owner_->draw(dc);
            }
        });
        Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
            if (owner_) {
                // Both points are needed: the screen point tells whether the mouse really moved,
                // the client point which item it is over.
                owner_->on_mouse_move(ClientToScreen(event.GetPosition()), event.GetPosition());
            }
            event.Skip();
        });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
            if (owner_) {
                owner_->on_left_down();
            }
            SetFocus();
            event.Skip();
        });
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
            // A release that was reported as a click is not skipped, so no default handling
            // follows it.
            if (!owner_ || !owner_->on_left_up()) {
                event.Skip();
            }
        });
    }

    // Events that still reach the window after this find no owner and leave the control alone.
    void detach() { owner_ = nullptr; }
    bool AcceptsFocus() const override { return IsShown() && IsEnabled(); }

protected:
    wxSize DoGetBestSize() const override { return GetSize(); }

private:
    CHoverListBox* owner_;
};

int CHoverListBox::add_item(const CString* text) {
    // Only the pointer is kept, so a text changed by its owner shows at the next paint. It must
    // not be null, since draw dereferences it.
    items_.push_back(text);
    if (window_) {
        window_->Refresh();
    }
    return count() - 1;
}

int CHoverListBox::item_height() const {
    // The division drops the remainder: 203 pixels give items 50 high, and the 3 rows left at the
    // bottom fall to index 4, which a list of four ignores.
    return window_ ? window_->GetClientSize().y / 4 : 0;
}

wxRect CHoverListBox::item_rect(int index) const {
    const int height = item_height();
    return wxRect(0, index * height, window_ ? window_->GetClientSize().x : 0, height);
}

wxWindow* CHoverListBox::window() const {
    return window_;
}

wxWindow* CHoverListBox::create_window(wxWindow* parent,
                                       const platform::ui::ControlTemplate& control,
                                       const wxRect& rect) {
    items_.clear();
    selection_ = -1;
    last_mouse_ = wxPoint(-1, -1);
    button_down_ = false;
    font_ = platform::ui::point_font(180, kSongTi);
    window_ = new Window(this, parent, control.id, rect);
    return window_;
}

void CHoverListBox::window_destroyed() {
    if (window_) {
        window_->detach();
    }
    window_ = nullptr;
}

void CHoverListBox::draw(wxDC& dc) {
    const wxSize size = window_->GetClientSize();
    dc.SetBrush(wxBrush(platform::ui::colour_from_colorref(kItemBack)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(wxRect(size));
    dc.SetFont(font_);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    for (int i = 0; i < count(); ++i) {
        const wxRect rect = item_rect(i);
        if (i == selection_) {
            dc.SetBrush(wxBrush(platform::ui::colour_from_colorref(kSelectedBack)));
            dc.SetPen(wxPen(platform::ui::colour_from_colorref(kSelectedFrame), 1));
        } else {
            dc.SetBrush(wxBrush(platform::ui::colour_from_colorref(kItemBack)));
            dc.SetPen(*wxTRANSPARENT_PEN);
        }
        dc.DrawRectangle(rect);
        // the text box: left edge at 15, shrunk by 2, then 2 right and 5 down
        wxRect text(rect.x + kTextLeft, rect.y, rect.width - kTextLeft, rect.height);
        // For an item 300 by 50 at the top, the box starts at (15, 0) with 285 by 50, shrinks to
        // 281 by 46 at (17, 2) and ends up at (19, 7).
        text.Deflate(2);
        text.Offset(2, 5);
        dc.DrawLabel(platform::ui::to_wx(*items_[static_cast<size_t>(i)]), text,
                     wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL);
    }
}

void CHoverListBox::on_mouse_move(const wxPoint& screen_point, const wxPoint& client_point) {
    // Comparing screen points means that a window moving under a resting mouse does not change the
    // selection.
    if (screen_point == last_mouse_) {
        return;
    }
    last_mouse_ = screen_point;
    const int height = item_height();
    // A height of 0 would divide by zero below, and a small negative y would round to index 0 and
    // wrongly pick the first item.
    if (height <= 0 || client_point.y < 0) {
        return;
    }
    const int index = client_point.y / height;
    if (index < count() && index != selection_) {
        selection_ = index;
        window_->Refresh();
    }
}

void CHoverListBox::on_left_down() {
    button_down_ = true;
}

bool CHoverListBox::on_left_up() {
    if (!button_down_) {
        return false;
    }
    if (owner_) {
        // The selection can still be -1 here, when the mouse has not yet crossed an item; the
        // owner gets it as it is.
        owner_->on_list_clicked(selection_);
    }
    return true;
}
