#include "platform/ui/static_ctrl.h"

#include <algorithm>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>

namespace platform::ui {
namespace {

// A pixel this much darker than white carries ink (also the faint edge of a stroke).
constexpr int kInkLevel = 250;

// Breaks one paragraph into lines no wider than width: after the last space that still
// fits where there is one, else before the character that does not fit (CJK text has no
// spaces); at least one character a line.
void wrap_paragraph(wxDC& dc, const wxString& paragraph, int width, std::vector<wxString>& lines) {
    wxString rest = paragraph;
    while (true) {
        wxArrayInt extents;
        if (rest.empty() || !dc.GetPartialTextExtents(rest, extents) || extents.back() <= width) {
            lines.push_back(rest);
            return;
        }
        size_t fit = 0;
        while (fit < extents.size() && extents[fit] <= width) {
            ++fit;
        }
        fit = std::max<size_t>(fit, 1);
        size_t cut = fit;
        size_t space = rest.find_last_of(' ', fit);
        if (space != wxString::npos && space > 0) {
            cut = space;
        }
        lines.push_back(rest.substr(0, cut));
        size_t next = cut;
        while (next < rest.size() && rest[next] == ' ') {
            ++next;
        }
        rest = rest.substr(next);
    }
}

// The ink of lines drawn at origins, found by drawing them black on white with margins
// round them as wide as a line is high (room for glyphs that reach out of their box).
wxRect measure_ink(const wxFont& font, const std::vector<wxString>& lines,
                   const std::vector<wxPoint>& origins, int line_height, int width) {
    if (lines.empty()) {
        return wxRect();
    }
    int margin = std::max(line_height, 8);
    int left = 0, top = 0, right = width, bottom = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        left = std::min(left, origins[i].x);
        top = std::min(top, origins[i].y);
        bottom = std::max(bottom, origins[i].y + line_height);
    }
    wxMemoryDC probe;
    wxBitmap sizing(1, 1, 24);
    probe.SelectObject(sizing);
    probe.SetFont(font);
    for (size_t i = 0; i < lines.size(); ++i) {
        right = std::max(right, origins[i].x + probe.GetTextExtent(lines[i]).x);
    }
    probe.SelectObject(wxNullBitmap);
    int w = right - left + 2 * margin;
    int h = bottom - top + 2 * margin;
    wxBitmap canvas(w, h, 24);
    wxMemoryDC dc(canvas);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetFont(font);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    for (size_t i = 0; i < lines.size(); ++i) {
        dc.DrawText(lines[i], origins[i].x - left + margin, origins[i].y - top + margin);
    }
    dc.SelectObject(wxNullBitmap);
    wxImage image = canvas.ConvertToImage();
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    const unsigned char* data = image.GetData();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = data + (static_cast<size_t>(y) * w + x) * 3;
            if (std::min({p[0], p[1], p[2]}) < kInkLevel) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) {
        return wxRect();
    }
    return wxRect(x0 + left - margin, y0 + top - margin, x1 - x0 + 1, y1 - y0 + 1);
}

// How far to move ink that spans [start, start + length) so that it lies in [0, room):
// not at all when it does; just enough when it fits; centred when it is longer.
int fit_shift(int start, int length, int room) {
    if (length > room) {
        return (room - length) / 2 - start;
    }
    if (start + length > room) {
        return room - (start + length);
    }
    if (start < 0) {
        return -start;
    }
    return 0;
}

} // namespace

namespace {

// The lines at their Windows places in font, and their ink.
StaticTextLayout place_lines(const wxString& text, const wxFont& font, const wxSize& size,
                             int horizontal, bool vcentre) {
    StaticTextLayout layout;
    layout.font = font;
    wxMemoryDC dc;
    wxBitmap sizing(1, 1, 24);
    dc.SelectObject(sizing);
    dc.SetFont(font);
    wxString paragraph;
    for (wxString::const_iterator it = text.begin();; ++it) {
        if (it == text.end() || *it == '\n') {
            wrap_paragraph(dc, paragraph, size.x, layout.lines);
            paragraph.clear();
            if (it == text.end()) {
                break;
            }
        } else if (*it != '\r') {
            paragraph += *it;
        }
    }
    int line_height = dc.GetCharHeight();
    int block = line_height * static_cast<int>(layout.lines.size());
    int y = vcentre ? (size.y - block) / 2 : 0;
    for (const wxString& line : layout.lines) {
        int width = dc.GetTextExtent(line).x;
        int x = horizontal == wxALIGN_RIGHT               ? size.x - width
                : horizontal == wxALIGN_CENTRE_HORIZONTAL ? (size.x - width) / 2
                                                          : 0;
        layout.origins.emplace_back(x, y);
        y += line_height;
    }
    dc.SelectObject(wxNullBitmap);
    layout.ink = measure_ink(font, layout.lines, layout.origins, line_height, size.x);
    return layout;
}

// The faces here draw their ideographs a little taller than the Windows faces of the same
// character height: ink taller than its control by so little is drawn smaller, by at most
// this share of the size, rather than cut.
constexpr double kLargestShrink = 0.125;
constexpr int kShrinkSteps = 16;

} // namespace

StaticTextLayout lay_out_static_text(const wxString& text, const wxFont& font, const wxSize& size,
                                     int horizontal, bool vcentre) {
    if (text.empty() || !font.IsOk()) {
        StaticTextLayout empty;
        empty.font = font;
        return empty;
    }
    StaticTextLayout layout = place_lines(text, font, size, horizontal, vcentre);
    for (int step = 1; step <= kShrinkSteps && layout.ink.height > size.y; ++step) {
        StaticTextLayout smaller = place_lines(
            text, font.Scaled(static_cast<float>(1.0 - kLargestShrink * step / kShrinkSteps)), size,
            horizontal, vcentre);
        if (smaller.ink.height <= size.y || step == kShrinkSteps) {
            if (smaller.ink.height <= size.y) {
                layout = smaller;
            }
            break;
        }
    }
    if (layout.ink.IsEmpty()) {
        return layout;
    }
    wxPoint shift(fit_shift(layout.ink.x, layout.ink.width, size.x),
                  fit_shift(layout.ink.y, layout.ink.height, size.y));
    for (wxPoint& origin : layout.origins) {
        origin += shift;
    }
    layout.ink.Offset(shift);
    return layout;
}

void draw_static_text(wxDC& dc, const StaticTextLayout& layout) {
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    if (layout.font.IsOk()) {
        dc.SetFont(layout.font);
    }
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        dc.DrawText(layout.lines[i], layout.origins[i]);
    }
}

StaticCtrl::StaticCtrl(wxWindow* parent, int id, const wxRect& rect, int align, bool vcentre)
    : wxControl(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE), align_(align),
      vcentre_(vcentre) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &StaticCtrl::on_paint, this);
    Bind(wxEVT_SIZE, &StaticCtrl::on_size, this);
}

void StaticCtrl::set_backdrop(std::function<void(wxDC&)> backdrop) {
    backdrop_ = std::move(backdrop);
    Refresh(false);
}

const StaticTextLayout& StaticCtrl::layout() {
    if (!laid_out_) {
        layout_ = lay_out_static_text(GetLabelText(), GetFont(), GetClientSize(), align_, vcentre_);
        laid_out_ = true;
    }
    return layout_;
}

void StaticCtrl::SetLabel(const wxString& label) {
    if (label == GetLabel()) {
        return;
    }
    wxControl::SetLabel(label);
    changed();
}

bool StaticCtrl::SetFont(const wxFont& font) {
    bool set = wxControl::SetFont(font);
    changed();
    return set;
}

bool StaticCtrl::Enable(bool enable) {
    bool changed_state = wxControl::Enable(enable);
    Refresh(false);
    return changed_state;
}

void StaticCtrl::changed() {
    laid_out_ = false;
    Refresh(false);
}

void StaticCtrl::on_size(wxSizeEvent& event) {
    event.Skip();
    changed();
}

void StaticCtrl::on_paint(wxPaintEvent&) {
    wxPaintDC dc(this);
    wxSize size = GetClientSize();
    if (UseBgCol() || !backdrop_) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(GetBackgroundColour()));
        dc.DrawRectangle(wxPoint(0, 0), size);
    } else {
        backdrop_(dc);
    }
    dc.SetTextForeground(IsEnabled() ? GetForegroundColour()
                                     : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    draw_static_text(dc, layout());
}

} // namespace platform::ui
