/*
 * Gives the dialogs their shared fonts, key set-up and clickable text. The window class behind
 * CClickText draws its own background and label, and turns a left press into a button command with
 * the control's id. The template supplies its text, rectangle and centring when create_window
 * runs.
 */
#include "assistant/assist_look.h"

#include <wx/control.h>
#include <wx/dcclient.h>

#include "platform/platform.h"
#include "resources/resources.h"

void add_assistant_resources() {
    platform::ui::add_resource_table(assistant_resources());
}

wxFont assist_font(int points) {
    static const CString kYaHei(platform::utf8_to_gbk_text("微软雅黑"));
    // point_font gets tenths of a point: 14 points are passed as 140.
    return platform::ui::point_font(points * 10, kYaHei);
}

void set_up_assist_key(CSkinButton& key, int hot_icon, int normal_icon, bool with_cursor) {
    key.set_icon(hot_icon, normal_icon);
    key.set_draw_border(false);
    if (with_cursor) {
        key.set_cursor(kAssistKeyCursor); // missing: the standard arrow stays
    }
    key.set_color(CSkinButton::kBackNormal, kAssistWhite);
    key.set_color(CSkinButton::kBackHot, kAssistWhite);
    key.set_color(CSkinButton::kBackFocus, kAssistWhite);
}

class CClickText::Window : public wxControl {
public:
    Window(wxWindow* parent, int id, const wxRect& rect, const wxString& text, bool centred)
        : wxControl(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE),
          centred_(centred) {
        SetLabel(text);
        // With this style wxWidgets leaves the background to the paint handler, so on_paint must
        // fill the whole client area before it draws the text.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetBackgroundColour(parent->GetBackgroundColour());
        Bind(wxEVT_PAINT, &Window::on_paint, this);
        Bind(wxEVT_LEFT_DOWN, &Window::on_left_down, this);
    }
    // A static: never a stop of the keyboard focus.
    bool AcceptsFocus() const override { return false; }
    void SetLabel(const wxString& label) override {
        wxControl::SetLabel(label);
        // The label is drawn by on_paint, so without a repaint the old text would stay on screen.
        Refresh();
    }

protected:
    wxSize DoGetBestSize() const override { return GetSize(); }

private:
    void on_paint(wxPaintEvent&) {
        wxPaintDC dc(this);
        wxSize size = GetClientSize();
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(GetBackgroundColour()));
        dc.DrawRectangle(wxPoint(0, 0), size);
        dc.SetFont(GetFont());
        dc.SetTextForeground(GetForegroundColour());
        wxString text = GetLabelText();
        // A text 80 wide in a control 200 wide starts at 60. A text wider than the control gets a
        // negative start and loses both ends equally.
        int x = centred_ ? (size.x - dc.GetTextExtent(text).x) / 2 : 0;
        dc.DrawText(text, x, 0);
    }

    void on_left_down(wxMouseEvent& event) {
        event.Skip();
        if (!IsEnabled()) {
            return;
        }
        wxCommandEvent click(wxEVT_BUTTON, GetId());
        click.SetEventObject(this);
        ProcessWindowEvent(click);
    }

    bool centred_;
};

// Deletes no window: the parent window owns it, and window_ only points to it.
CClickText::~CClickText() = default;

wxWindow* CClickText::create_window(wxWindow* parent, const platform::ui::ControlTemplate& control,
                                    const wxRect& rect) {
    window_ = new Window(parent, control.id, rect, platform::ui::to_wx(control.text),
                         control.has(platform::ui::style::kCenter));
    return window_;
}
