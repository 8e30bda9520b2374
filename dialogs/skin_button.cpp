/*
 * Draws a key from settings held in CSkinButton, while a nested window supplies the mouse, focus
 * and pressed state and passes its paint calls back. The two point at each other and either may go
 * first, so each end cuts the link: the destructor and window_destroyed both detach the window.
 * Setters store their value and ask for a repaint, which does nothing without a window. A paint
 * runs background, border, icon and caption in that order, each over the last.
 */
#include "dialogs/skin_button.h"

#include <wx/settings.h>

#include "dialogs/skin.h"
#include "platform/ui/ui.h"

namespace {

constexpr COLORREF kWindowsButtonFace = 0xF0F0F0;
constexpr COLORREF kWindowsButtonText = 0x000000;

COLORREF system_colour(wxSystemColour which) {
    return platform::ui::colorref_from_colour(wxSystemSettings::GetColour(which));
}

// Greedy word wrap: breaks at a blank where it can and between any two characters where
// it must (CJK text has no blanks).
std::vector<wxString> wrap_lines(wxDC& dc, const wxString& text, int width) {
    std::vector<wxString> lines;
    // The zero as escape character turns escaping off, so a backslash in a caption stays as it is.
    for (const wxString& paragraph : wxSplit(text, '\n', '\0')) {
        wxString line;
        for (wxUniChar c : paragraph) {
            wxString candidate = line + c;
            // The test for an empty line lets a character wider than the whole width stand on a
            // line of its own instead of pushing empty lines.
            if (!line.empty() && dc.GetTextExtent(candidate).x > width) {
                int blank = line.Find(' ', true);
                // With room for 6 equal characters, "pay order" overflows at "pay ord": the last
                // blank is at 3, so "pay" is stored and "ord" carries on. A blank at 0 does not
                // count, as it would give an empty line.
                if (c != ' ' && blank > 0) {
                    lines.push_back(line.Left(blank));
                    line = line.Mid(blank + 1) + c;
                } else {
                    lines.push_back(line);
                    // A blank that causes the overflow is dropped, so the next line does not start
                    // with it.
                    line = c == ' ' ? wxString() : wxString(c);
                }
            } else {
                line = candidate;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// The key's window: the layer tracks the mouse, the focus and the keyboard; the key draws.
class CSkinButton::Window : public platform::ui::OwnerDrawnKey {
public:
    Window(CSkinButton* owner, wxWindow* parent, int id, const wxRect& rect,
           const wxString& caption)
        : OwnerDrawnKey(parent, id, rect, caption), owner_(owner) {}

    void detach() { owner_ = nullptr; }

private:
    void paint(wxDC& dc, const wxRect& rect) override {
        // After detach a late paint finds no owner and draws nothing.
        if (owner_) {
            owner_->draw(dc, rect, GetLabel());
        }
    }

    CSkinButton* owner_;
};

CSkinButton::CSkinButton() {
    (void)library_resources_added();
    // A key is made with its dialog, before the dialog asks for the framework (and there
    // may be no display at all): the system colours are read only once it runs.
    if (platform::ui::framework_status().ok()) {
        set_default_colors(false);
    } else {
        for (int i = 0; i < kColourCount; ++i) {
            // Even indexes are backgrounds and odd ones captions, as the index constants lay them
            // out.
            colours_[i] = i % 2 == 0 ? kWindowsButtonFace : kWindowsButtonText;
        }
    }
}

CSkinButton::~CSkinButton() {
    // The window may outlive the key, so it must lose its pointer to the key here.
    if (window_) {
        window_->detach();
    }
}

wxWindow* CSkinButton::window() const {
    return window_;
}

bool CSkinButton::hot() const {
    return window_ && window_->hot();
}

bool CSkinButton::pressed() const {
    return window_ && window_->pressed();
}

bool CSkinButton::focused() const {
    return window_ && window_->focused();
}

wxWindow* CSkinButton::create_window(wxWindow* parent, const platform::ui::ControlTemplate& control,
                                     const wxRect& rect) {
    // Only a draw finds out the real state; until then a new window counts as enabled.
    disabled_ = false;
    default_key_ = control.has(platform::ui::style::kDefault);
    window_ = new Window(this, parent, control.id > 0 ? control.id : wxID_ANY, rect,
                         platform::ui::to_wx(control.text));
    // A cursor set before the window existed is handed over now.
    if (cursor_.IsOk()) {
        window_->SetCursor(cursor_);
    }
    return window_;
}

void CSkinButton::window_destroyed() {
    if (window_) {
        window_->detach();
    }
    // Without this the destructor and the state queries would reach into a window that is gone.
    window_ = nullptr;
}

void CSkinButton::release_icons() {
    icons_.clear();
}

int CSkinButton::set_icon(int in_id, int out_id) {
    auto load = [](int id) -> std::optional<wxImage> {
        // Looking the resource up first keeps a missing icon, which is simply left out, apart from
        // one that is present but unreadable, which makes set_icon return 1.
        if (id == 0 || platform::ui::find_resources("icon", id).empty()) {
            return std::nullopt;
        }
        return platform::ui::load_image("icon", id);
    };
    return set_icon_handles(load(in_id), out_id != 0 ? load(out_id) : std::nullopt);
}

int CSkinButton::set_icon_handles(std::optional<wxImage> in, std::optional<wxImage> out) {
    release_icons();
    if (in) {
        // The order fixes the entries draw relies on: 0 is the hot icon, 1 the normal one.
        for (const std::optional<wxImage>& image : {in, out}) {
            if (!image) {
                continue;
            }
            if (!image->IsOk()) {
                // Drops a first icon already stored as well, so a failure never leaves half a
                // pair.
                release_icons();
                return 1;
            }
            Icon icon;
            icon.bitmap = wxBitmap(*image);
            // the disabled look: grey and faded
            icon.disabled = wxBitmap(image->ConvertToGreyscale().ConvertToDisabled());
            icon.width = image->GetWidth();
            icon.height = image->GetHeight();
            icons_.push_back(icon);
        }
    }
    repaint(true);
    return 0;
}

int CSkinButton::set_color(int index, COLORREF colour, bool repaint_now) {
    // Negative indexes are refused too.
    if (index < 0 || index >= kColourCount) {
        return 3;
    }
    colours_[index] = colour;
    if (repaint_now) {
        repaint(true);
    }
    return 0;
}

int CSkinButton::set_default_colors(bool repaint_now) {
    COLORREF face = system_colour(wxSYS_COLOUR_BTNFACE);
    COLORREF text = system_colour(wxSYS_COLOUR_BTNTEXT);
    colours_[kBackHot] = colours_[kBackNormal] = colours_[kBackFocus] = face;
    colours_[kTextHot] = colours_[kTextNormal] = colours_[kTextFocus] = text;
    if (repaint_now) {
        repaint(true);
    }
    return 0;
}

int CSkinButton::set_cursor(int id, bool repaint_now) {
    // The old cursor goes first, so a failed load leaves the key with none.
    cursor_ = wxCursor();
    int result = 0;
    if (id != 0) {
        cursor_ = platform::ui::load_cursor(id);
        result = cursor_.IsOk() ? 0 : 1;
    }
    if (window_) {
        // wxNullCursor gives the window back its default cursor.
        window_->SetCursor(cursor_.IsOk() ? cursor_ : wxNullCursor);
    }
    if (repaint_now) {
        repaint(true);
    }
    return result;
}

int CSkinButton::set_draw_border(bool on, bool repaint_now) {
    draw_border_ = on;
    if (repaint_now) {
        repaint(true);
    }
    return 0;
}

COLORREF CSkinButton::color(int index) const {
    // An index out of range gives 0, the same value as black.
    return index >= 0 && index < kColourCount ? colours_[index] : 0;
}

int CSkinButton::icon_count() const {
    return static_cast<int>(icons_.size());
}

wxSize CSkinButton::icon_size(int entry) const {
    if (entry < 0 || entry >= icon_count()) {
        return wxSize();
    }
    return wxSize(icons_[entry].width, icons_[entry].height);
}

void CSkinButton::repaint(bool erase) {
    if (window_) {
        window_->Refresh(erase);
    }
}

void CSkinButton::on_draw_background(wxDC& dc, const wxRect& rect) {
    // Hot or pressed goes before focus, so a focused key still changes when the mouse enters.
    COLORREF colour = (hot() || pressed()) ? colours_[kBackHot]
                      : focused()          ? colours_[kBackFocus]
                                           : colours_[kBackNormal];
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(platform::ui::colour_from_colorref(colour)));
    dc.DrawRectangle(rect);
}

void CSkinButton::on_draw_border(wxDC& dc, const wxRect& rect) {
    wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    // sunken while pressed, raised while only hot
    const wxColour& top_left = pressed() ? shadow : highlight;
    const wxColour& bottom_right = pressed() ? highlight : shadow;
    // one-pixel edges as filled rectangles: cairo would smear a one-pixel line over two
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(top_left));
    dc.DrawRectangle(rect.x, rect.y, rect.width, 1);
    dc.DrawRectangle(rect.x, rect.y, 1, rect.height);
    dc.SetBrush(wxBrush(bottom_right));
    dc.DrawRectangle(rect.x, rect.GetBottom(), rect.width, 1);
    // Starts one pixel down, so the top right corner keeps the colour of the top edge.
    dc.DrawRectangle(rect.GetRight(), rect.y + 1, 1, rect.height - 1);
}

void CSkinButton::draw(wxDC& dc, const wxRect& rect, const wxString& caption) {
    // Taken afresh at each paint, before the icon and draw_caption use it.
    disabled_ = window_ && !window_->IsEnabled();
    const bool hot_look = hot() || pressed();
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    on_draw_background(dc, rect);
    // Even with the border switched on, a key at rest shows none.
    if (draw_border_ && hot_look) {
        on_draw_border(dc, rect);
    }
    // Icon and caption move one pixel right and down while the key is held, as if pushed in.
    int shift = pressed() ? 1 : 0;
    int icon_width = 0;
    if (!icons_.empty()) {
        // A single icon serves both states.
        size_t entry = hot_look ? 0 : (icons_.size() > 1 ? 1 : 0);
        const Icon& icon = icons_[entry];
        // Alone, the icon is centred: 24 pixels in a key of 40 start at 8. Beside a caption it
        // keeps 3 pixels from the left.
        int x = caption.empty() ? (rect.width - icon.width) / 2 : 3;
        int y = (rect.height - icon.height) / 2;
        dc.DrawBitmap(disabled_ ? icon.disabled : icon.bitmap, rect.x + x + shift,
                      rect.y + y + shift, true);
        icon_width = icon.width;
    }
    if (!caption.empty()) {
        wxRect area = rect;
        if (icon_width > 0) {
            // The caption is centred in what the icon leaves: in a key of 100 with an icon of 24,
            // the area starts at 27 and is 73 wide.
            area.x += icon_width + 3;
            area.width -= icon_width + 3;
        }
        area.Offset(shift, shift);
        draw_caption(dc, area, caption);
    }
}

void CSkinButton::draw_caption(wxDC& dc, const wxRect& area, const wxString& caption) {
    if (window_) {
        // The font has to be set before the lines are wrapped and measured, or the sizes would
        // belong to another font.
        dc.SetFont(window_->GetFont());
    }
    std::vector<wxString> lines = wrap_lines(dc, caption, std::max(area.width, 1));
    int line_height = dc.GetCharHeight();
    // Centres the block of lines: two lines of 16 in a height of 40 start 4 down. A block too tall
    // sticks out equally at top and bottom.
    int top = area.y + (area.height - line_height * static_cast<int>(lines.size())) / 2;
    auto draw_lines = [&](int dx, int dy) {
        for (size_t i = 0; i < lines.size(); ++i) {
            int width = dc.GetTextExtent(lines[i]).x;
            dc.DrawText(lines[i], area.x + (area.width - width) / 2 + dx,
                        top + static_cast<int>(i) * line_height + dy);
        }
    };
    if (disabled_) {
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
        // The light copy goes first, one pixel right and down, so that the dark text drawn over it
        // looks engraved.
        draw_lines(1, 1);
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
        draw_lines(0, 0);
        return;
    }
    COLORREF colour = (hot() || pressed()) ? colours_[kTextHot] : colours_[kTextNormal];
    dc.SetTextForeground(platform::ui::colour_from_colorref(colour));
    draw_lines(0, 0);
}
