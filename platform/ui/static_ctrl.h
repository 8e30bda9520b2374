#pragma once
// The text static of the templates, drawn by the layer itself.
//
// Windows puts a static's first line at the top of the control (centred with vcenter) and
// sizes a font by its character height, so that the glyphs of a big title fill a control
// hardly taller than the font. The installed CJK faces have a taller line box than the
// Windows faces' cell, and a label laid out like a Windows one would lose the foot of its
// glyphs. So the text goes where Windows puts it, and is then moved just enough that the
// ink of its glyphs (measured, not guessed from metrics) stays inside the control. Ink a
// little taller than the control (these faces draw ideographs a little taller than the
// Windows faces do) is drawn in a slightly smaller size that fits; ink that fits in no
// such size, or is wider than the control, is centred on it. Lines break at "\n" and, as
// the Windows statics do, where a line grows wider than the control (after a space where
// there is one).
//
// Behind the text: the control's background colour when one was set, else what the dialog
// paints there (its paint colour, background picture and painting), so the text lies over the
// artwork. A disabled static draws its text in the system's grey text colour.

#include <functional>
#include <vector>
#include <wx/control.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

namespace platform::ui {

// The lines of a static's text and where they go in a control of a given size.
struct StaticTextLayout {
    wxFont font; // the control's, or a little smaller where its ink would be too tall
    std::vector<wxString> lines;
    std::vector<wxPoint> origins; // top left of each line's box, control coordinates
    wxRect ink;                   // the glyphs' ink at those places; empty without ink
};

// horizontal: wxALIGN_LEFT, wxALIGN_CENTRE_HORIZONTAL or wxALIGN_RIGHT.
StaticTextLayout lay_out_static_text(const wxString& text, const wxFont& font, const wxSize& size,
                                     int horizontal, bool vcentre);
// Draws the lines in the layout's font with the dc's text colour (the caller sets it).
void draw_static_text(wxDC& dc, const StaticTextLayout& layout);

class StaticCtrl : public wxControl {
public:
    // align: as for lay_out_static_text; vcentre: the template's vcenter style.
    StaticCtrl(wxWindow* parent, int id, const wxRect& rect, int align, bool vcentre);

    // Paints what lies behind the control in dc, whose origin is the control's top left.
    void set_backdrop(std::function<void(wxDC&)> backdrop);
    // Where the text goes now (laid out again after a change of text, font or size).
    const StaticTextLayout& layout();

    void SetLabel(const wxString& label) override;
    bool SetFont(const wxFont& font) override;
    bool Enable(bool enable = true) override;
    // A static of Windows: never a stop of the keyboard focus.
    bool AcceptsFocus() const override { return false; }

protected:
    wxSize DoGetBestSize() const override { return GetSize(); }

private:
    void on_paint(wxPaintEvent& event);
    void on_size(wxSizeEvent& event);
    void changed();

    std::function<void(wxDC&)> backdrop_;
    StaticTextLayout layout_;
    bool laid_out_ = false;
    int align_;
    bool vcentre_;
};

} // namespace platform::ui
