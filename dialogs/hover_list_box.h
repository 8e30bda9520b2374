#pragma once
// CHoverListBox: the terminal chooser's list. Four items fill it; the item under the mouse
// becomes the current selection as the mouse moves, drawn with a light blue background and
// a blue frame; a click (button down, then up) reports the current selection to its owner.
// Its items carry no texts of their own: each points to a text its owner keeps alive.
// With more than four items the list scrolls, as a list box does: by its scroll bar, the
// mouse wheel, and the arrow, page, Home and End keys, which move the selection and keep it
// in view; the mouse finds its item among the scrolled ones.

#include <wx/font.h>

#include <vector>

#include "platform/platform.h"
#include "platform/ui/ui.h"

class CDlgTerminalSelect;

class CHoverListBox : public platform::ui::BoundControl {
public:
    static constexpr COLORREF kSelectedBack = 0xF8E9CA;
    static constexpr COLORREF kItemBack = 0xFFFFFF;
    static constexpr COLORREF kSelectedFrame = 0xBF6102;
    static constexpr int kVisibleItems = 4;

    CHoverListBox() = default;
    CHoverListBox(const CHoverListBox&) = delete;
    CHoverListBox& operator=(const CHoverListBox&) = delete;

    void set_owner(CDlgTerminalSelect* owner) { owner_ = owner; }
    // Adds an item showing *text; returns its index.
    int add_item(const CString* text);
    int count() const { return static_cast<int>(items_.size()); }
    // -1 for none.
    int current_selection() const { return selection_; }
    bool button_down() const { return button_down_; }
    // A quarter of the client height: four items fill the list.
    int item_height() const;
    // The item rectangle in the list's client coordinates (above or below the client area
    // for an item scrolled out of view).
    wxRect item_rect(int index) const;
    // The index of the item at a client point, -1 for none.
    int item_at(const wxPoint& client_point) const;
    // The first item in view; the list scrolls by whole items.
    int top_item() const { return top_; }
    wxWindow* window() const;

    wxWindow* create_window(wxWindow* parent, const platform::ui::ControlTemplate& control,
                            const wxRect& rect) override;
    void window_destroyed() override;

private:
    class Window;
    friend class Window;

    void draw(wxDC& dc);
    void on_mouse_move(const wxPoint& screen_point, const wxPoint& client_point);
    void on_left_down(const wxPoint& client_point);
    bool on_left_up();
    bool on_key_down(int key_code);
    void on_wheel(int rotation, int delta, int lines_per_action);
    void on_scroll(wxEventType type, int position);
    void scroll_to(int top);
    void keep_in_view(int index);
    void update_scroll_bar();

    CDlgTerminalSelect* owner_ = nullptr;
    std::vector<const CString*> items_;
    int selection_ = -1;
    int top_ = 0;
    int wheel_rotation_ = 0; // wheel turns not yet worth a whole item
    wxPoint last_mouse_{-1, -1};
    bool button_down_ = false;
    wxFont font_;
    Window* window_ = nullptr;
};
