/*
 * Paints a scrolling list of texts and turns mouse, wheel, key and scroll bar input into a
 * selection and a first item in view. The nested window holds no list state: its handlers pass
 * events to the list object, which changes the selection or the top item and asks for a repaint,
 * and the paint event comes back into the drawing code. Scrolling runs through one clamping step
 * that also keeps the scroll bar in line. The window must be created before items are added,
 * because creating it empties the list.
 */
#include "dialogs/hover_list_box.h"

#include <algorithm>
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
        // Painting is left wholly to the paint handler, without a separate background erase; draw
        // therefore fills the entire client area before the items.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            // The paint DC is made even when no owner is left, since a paint handler has to create
            // one to answer the event.
            wxPaintDC dc(this);
            if (owner_) {
                owner_->draw(dc);
            }
        });
        Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
            if (owner_) {
                owner_->on_mouse_move(ClientToScreen(event.GetPosition()), event.GetPosition());
            }
            event.Skip();
        });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
            if (owner_) {
                owner_->on_left_down(event.GetPosition());
            }
            // Taking the focus on a press lets the arrow, page, Home and End keys reach this list
            // afterwards.
            SetFocus();
            event.Skip();
        });
        // A release that was reported to the owner stops here; others go on to the default
        // handling.
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
            if (!owner_ || !owner_->on_left_up()) {
                event.Skip();
            }
        });
        Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
            if (!owner_ || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) {
                event.Skip();
                return;
            }
            owner_->on_wheel(event.GetWheelRotation(), event.GetWheelDelta(),
                             event.GetLinesPerAction());
        });
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
            if (!owner_ || !owner_->on_key_down(event.GetKeyCode())) {
                event.Skip();
            }
        });
        // The scroll bar: the list draws from its first item in view, so it scrolls itself.
        for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM,
                                 wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
                                 wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                                 wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE}) {
            // Vertical scroll events are not skipped: the owner works out the new top item and
            // sets the bar itself.
            Bind(type, [this](wxScrollWinEvent& event) {
                if (!owner_ || event.GetOrientation() != wxVERTICAL) {
                    event.Skip();
                    return;
                }
                owner_->on_scroll(event.GetEventType(), event.GetPosition());
            });
        }
    }

    // After this the handlers find no owner, so events that arrive while the window is going away
    // do not touch the list object.
    void detach() { owner_ = nullptr; }
    bool AcceptsFocus() const override { return IsShown() && IsEnabled(); }

protected:
    wxSize DoGetBestSize() const override { return GetSize(); }

private:
    // Not owned; null once detached, which is why the handlers test it first.
    CHoverListBox* owner_;
};

int CHoverListBox::add_item(const CString* text) {
    items_.push_back(text);
    if (window_) {
        update_scroll_bar();
        window_->Refresh();
    }
    return count() - 1;
}

// Whole-number division, so a client height of 202 gives items of 50 and leaves 2 pixels below the
// fourth. Without a window the height is 0.
int CHoverListBox::item_height() const {
    return window_ ? window_->GetClientSize().y / 4 : 0;
}

wxRect CHoverListBox::item_rect(int index) const {
    const int height = item_height();
    return wxRect(0, (index - top_) * height, window_ ? window_->GetClientSize().x : 0, height);
}

int CHoverListBox::item_at(const wxPoint& client_point) const {
    const int height = item_height();
    // The height test comes first because it is also the guard for a missing window, whose height
    // is 0; the division below relies on it too.
    if (height <= 0 || client_point.y < 0 || client_point.y >= window_->GetClientSize().y) {
        return -1;
    }
    // With top_ 3 and items 50 high, y 120 gives 3 + 2 = 5. The leftover pixels at the bottom
    // belong to a partly visible fifth row.
    const int index = top_ + client_point.y / height;
    return index < count() ? index : -1;
}

wxWindow* CHoverListBox::window() const {
    return window_;
}

wxWindow* CHoverListBox::create_window(wxWindow* parent,
                                       const platform::ui::ControlTemplate& control,
                                       const wxRect& rect) {
    // A new window starts from an empty list and fresh mouse and wheel state, so text pointers and
    // positions from an earlier window are not carried over.
    items_.clear();
    selection_ = -1;
    top_ = 0;
    wheel_rotation_ = 0;
    last_mouse_ = wxPoint(-1, -1);
    button_down_ = false;
    font_ = platform::ui::point_font(180, kSongTi);
    window_ = new Window(this, parent, control.id, rect);
    update_scroll_bar();
    return window_;
}

void CHoverListBox::window_destroyed() {
    if (window_) {
        window_->detach();
    }
    window_ = nullptr;
}

// Needs a window: it is called from that window's paint handler.
void CHoverListBox::draw(wxDC& dc) {
    const wxSize size = window_->GetClientSize();
    dc.SetBrush(wxBrush(platform::ui::colour_from_colorref(kItemBack)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(wxRect(size));
    dc.SetFont(font_);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // the items in view, the last perhaps in part
    const int end = std::min(count(), top_ + kVisibleItems + 1);
    for (int i = top_; i < end; ++i) {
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
        // For an item 300 wide and 50 high, the box starts as (15, 0, 285, 50), shrinks to (17, 2,
        // 281, 46) and ends at (19, 7) with the same size.
        text.Deflate(2);
        text.Offset(2, 5);
        dc.DrawLabel(platform::ui::to_wx(*items_[static_cast<size_t>(i)]), text,
                     wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL);
    }
}

void CHoverListBox::on_mouse_move(const wxPoint& screen_point, const wxPoint& client_point) {
    // Screen coordinates tell a real move from an event repeated under a still mouse, which would
    // otherwise undo a selection just made with the keys.
    if (screen_point == last_mouse_) {
        return;
    }
    last_mouse_ = screen_point;
    const int index = item_at(client_point);
    // Leaving the items, or pointing below the last one, keeps the previous selection.
    if (index >= 0 && index != selection_) {
        selection_ = index;
        window_->Refresh();
    }
}

// As a list box does, the press also selects the item under it: after the list scrolled
// under a still mouse, the click chooses the item it lands on.
void CHoverListBox::on_left_down(const wxPoint& client_point) {
    button_down_ = true;
    const int index = item_at(client_point);
    if (index >= 0 && index != selection_) {
        selection_ = index;
        window_->Refresh();
    }
}

bool CHoverListBox::on_left_up() {
    if (!button_down_) {
        return false;
    }
    // What is reported is the selection at release time, so dragging to another item before
    // letting go reports that one; it is -1 when nothing was selected.
    if (owner_) {
        owner_->on_list_clicked(selection_);
    }
    return true;
}

bool CHoverListBox::on_key_down(int key_code) {
    // An empty list has no last item to clamp to, so the key is left to the default handling.
    if (count() == 0) {
        return false;
    }
    const int last = count() - 1;
    int index = selection_;
    switch (key_code) {
    case WXK_UP:
    case WXK_NUMPAD_UP:
        // With nothing selected, Up and Down both choose the first item.
        index = selection_ < 0 ? 0 : std::max(0, selection_ - 1);
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        index = selection_ < 0 ? 0 : std::min(last, selection_ + 1);
        break;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        index = std::max(0, selection_ - kVisibleItems);
        break;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        index = std::min(last, std::max(0, selection_ + kVisibleItems));
        break;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
        index = 0;
        break;
    case WXK_END:
    case WXK_NUMPAD_END:
        index = last;
        break;
    default:
        return false;
    }
    if (index != selection_) {
        selection_ = index;
        window_->Refresh();
    }
    // Runs even when the selection did not change: End pressed on an already selected last item
    // brings it back after the wheel moved it out of view.
    keep_in_view(index);
    return true;
}

void CHoverListBox::on_wheel(int rotation, int delta, int lines_per_action) {
    if (delta <= 0) {
        return;
    }
    // smooth-scrolling devices send small turns; whole notches scroll whole items
    wheel_rotation_ += rotation;
    // With a delta of 120, turns of 50, 50 and 50 add up to 150: one notch, and 30 stays for the
    // next event. Division truncates towards zero, so downward turns behave alike.
    const int notches = wheel_rotation_ / delta;
    if (notches == 0) {
        return;
    }
    wheel_rotation_ -= notches * delta;
    // A positive rotation moves towards the start; at least one item is scrolled per notch, even
    // if the device reports no lines.
    scroll_to(top_ - notches * std::max(1, lines_per_action));
}

void CHoverListBox::on_scroll(wxEventType type, int position) {
    if (type == wxEVT_SCROLLWIN_TOP) {
        scroll_to(0);
    } else if (type == wxEVT_SCROLLWIN_BOTTOM) {
        // The count is past the last valid top item; scroll_to clamps it.
        scroll_to(count());
    } else if (type == wxEVT_SCROLLWIN_LINEUP) {
        scroll_to(top_ - 1);
    } else if (type == wxEVT_SCROLLWIN_LINEDOWN) {
        scroll_to(top_ + 1);
    } else if (type == wxEVT_SCROLLWIN_PAGEUP) {
        scroll_to(top_ - kVisibleItems);
    } else if (type == wxEVT_SCROLLWIN_PAGEDOWN) {
        scroll_to(top_ + kVisibleItems);
    } else {
        // Thumb dragging and release: the bar counts in items, so its position is the wanted top
        // item.
        scroll_to(position);
    }
}

void CHoverListBox::scroll_to(int top) {
    // Ten items allow tops 0 to 6. With fewer than four the upper bound is negative, and the outer
    // max brings it back to 0.
    top = std::max(0, std::min(top, count() - kVisibleItems));
    if (top == top_) {
        // the bar may have moved on its own beyond the end
        update_scroll_bar();
        return;
    }
    top_ = top;
    update_scroll_bar();
    window_->Refresh();
}

void CHoverListBox::keep_in_view(int index) {
    if (index < top_) {
        scroll_to(index);
    } else if (index >= top_ + kVisibleItems) {
        // Scrolls just far enough to make the item the last full one: from top 0, index 4 gives
        // top 1, showing items 1 to 4.
        scroll_to(index - kVisibleItems + 1);
    }
}

void CHoverListBox::update_scroll_bar() {
    if (window_) {
        // Position, thumb size and range are all in items, so up to four items leave the bar
        // nothing to scroll.
        window_->SetScrollbar(wxVERTICAL, top_, kVisibleItems, count());
    }
}
