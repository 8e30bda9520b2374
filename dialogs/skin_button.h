#pragma once
// CSkinButton: the flat owner-drawn key of the skinned dialogs. It shows an icon pair in
// place of a button face (the first icon while the mouse is over the key or it is held
// down, the second otherwise), fills its background with the colour of its state and shows
// its cursor while the mouse is over it. Its window is the layer's owner-drawn key
// (platform/ui/owner_drawn_key.h), which tracks the mouse, the space bar and the focus and
// keeps the key's place in the dialog's focus and default-button handling. A dialog binds
// it to a push button of its template (bind_control in the constructor) and sets it up in
// OnInitDialog; the settings stay with the object, the window comes and goes with the
// dialog's.

#include <optional>
#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/image.h>

#include "platform/ui/ui.h"

class CSkinButton : public platform::ui::BoundControl {
public:
    // Colour indexes.
    static constexpr int kBackHot = 0; // background while hot or pressed
    static constexpr int kTextHot = 1;
    static constexpr int kBackNormal = 2; // background otherwise
    static constexpr int kTextNormal = 3;
    static constexpr int kBackFocus = 4; // background while focused, neither hot nor pressed
    static constexpr int kTextFocus = 5; // held, never drawn
    static constexpr int kColourCount = 6;

    CSkinButton();
    ~CSkinButton() override;
    CSkinButton(const CSkinButton&) = delete;
    CSkinButton& operator=(const CSkinButton&) = delete;

    // Loads icon in_id and, when out_id is not 0, icon out_id from the resources and hands
    // them to set_icon_handles; a missing resource counts as not given.
    int set_icon(int in_id, int out_id);
    // Releases the icons held so far; stores in (when given) and then out (when given too;
    // out without in is ignored). An icon that cannot be read (an image that is not Ok)
    // releases all of them and gives 1; otherwise the key repaints and the result is 0.
    int set_icon_handles(std::optional<wxImage> in, std::optional<wxImage> out);
    // 3 for an index of 6 or more (nothing changes), else 0.
    int set_color(int index, COLORREF colour, bool repaint = true);
    // Backgrounds to the system's button face, captions to its button text. 0.
    int set_default_colors(bool repaint = true);
    // 0 removes the cursor (result 0); otherwise loads cursor id, nonzero when that failed.
    int set_cursor(int id, bool repaint = true);
    int set_draw_border(bool on, bool repaint = true);

    // The state of the key's window; false without one.
    bool hot() const;
    bool pressed() const;
    bool focused() const;
    bool disabled() const { return disabled_; }
    bool default_key() const { return default_key_; }
    bool draw_border() const { return draw_border_; }
    COLORREF color(int index) const;
    int icon_count() const;
    wxSize icon_size(int entry) const;
    bool has_cursor() const { return cursor_.IsOk(); }
    // The key's window while its dialog has one.
    wxWindow* window() const;

    wxWindow* create_window(wxWindow* parent, const platform::ui::ControlTemplate& control,
                            const wxRect& rect) override;
    void window_destroyed() override;

protected:
    virtual void on_draw_background(wxDC& dc, const wxRect& rect);
    virtual void on_draw_border(wxDC& dc, const wxRect& rect);

private:
    class Window;
    friend class Window;

    struct Icon {
        wxBitmap bitmap;
        wxBitmap disabled;
        int width = 0;
        int height = 0;
    };

    void release_icons();
    void repaint(bool erase);
    void draw(wxDC& dc, const wxRect& rect, const wxString& caption);
    void draw_caption(wxDC& dc, const wxRect& area, const wxString& caption);

    Window* window_ = nullptr;
    bool disabled_ = false; // as last drawn
    bool default_key_ = false;
    bool draw_border_ = true;
    COLORREF colours_[kColourCount];
    wxCursor cursor_;
    std::vector<Icon> icons_;
};
