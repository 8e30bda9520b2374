#include "platform/ui/dialog.h"

#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <mutex>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/region.h>
#include <wx/settings.h>
#include <wx/timer.h>

#include "platform/ui/dialog_probe.h"
#include "platform/ui/edit_ctrl.h"
#include "platform/ui/framework.h"
#include "platform/ui/look.h"
#include "platform/ui/open_dialogs.h"
#include "platform/ui/picture_ctrl.h"
#include "platform/ui/resource_store.h"
#include "platform/ui/static_ctrl.h"

namespace platform::ui {
namespace {

// The windows that may receive posted messages, by serial number; other threads look here.
std::mutex g_post_mutex;
// Keyed by serial and not by pointer, so a message queued for a window that has gone finds no
// entry, even if a new dialog occupies the same address.
std::map<unsigned long, CDialog*> g_post_targets;
// Incremented before use: the first window gets 1, and 0 stays free to mean a dialog without a
// window.
unsigned long g_next_serial = 0;

// The dialogs whose modal loops run, innermost last.
std::vector<CDialog*>& modal_stack() {
    static std::vector<CDialog*> stack;
    return stack;
}

wxRect pixels(const ControlTemplate& c) {
    return wxRect(c.x * kPixelsPerDialogUnit, c.y * kPixelsPerDialogUnit,
                  c.width * kPixelsPerDialogUnit, c.height * kPixelsPerDialogUnit);
}

// CreateRoundRectRgn(0, 0, width, height, ellipse, ellipse).
wxRegion rounded_region(int width, int height, int ellipse) {
    if (ellipse < 2 || width <= 0 || height <= 0) {
        return wxRegion(0, 0, std::max(width, 0), std::max(height, 0));
    }
    // The corners are built from one-pixel rows. With ellipse 20, r is 10 and the band has 10
    // rows: in row 0, dy is 9.5 and the inset is 10 - sqrt(9.75), rounded to 7; in row 9, dy is
    // 0.5 and the inset is 0. Limiting the band to half the height keeps the top and bottom rows
    // from crossing in a low window.
    double r = ellipse / 2.0;
    int band = std::min(static_cast<int>(std::ceil(r)), height / 2);
    wxRegion region(0, band, width, height - 2 * band);
    for (int y = 0; y < band; ++y) {
        double dy = r - (y + 0.5);
        int inset = static_cast<int>(std::lround(r - std::sqrt(std::max(0.0, r * r - dy * dy))));
        inset = std::min(inset, width / 2);
        region.Union(inset, y, width - 2 * inset, 1);
        region.Union(inset, height - 1 - y, width - 2 * inset, 1);
    }
    return region;
}

// Every dialog window tells the window system which template it shows, as its role
// "vemtora-<template id>" (WM_WINDOW_ROLE): tools that look for a dialog, such as the
// end-to-end tests that play the cashier, find it by that, whatever its title. GTK is loaded
// by wx already, and this one call is not worth its development headers.
void set_window_role(wxWindow* window, int template_id) {
    using Fn = void (*)(void*, const char*);
    // Looked up once; when no loaded library exports the function the pointer is null and the
    // window simply gets no role.
    static auto set_role = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "gtk_window_set_role"));
    if (set_role && window->GetHandle()) {
        set_role(window->GetHandle(), ("vemtora-" + std::to_string(template_id)).c_str());
    }
}

bool is_tab_stop(const ControlTemplate& c) {
    switch (c.kind) {
    case ControlKind::Edit:
        // a read-only edit only shows a text
        return !c.has(style::kReadOnly) || c.has(style::kTabStop);
    case ControlKind::Button:
    case ControlKind::ListBox:
    case ControlKind::ListView:
        return true;
    case ControlKind::Radio:
        return c.has(style::kGroup) || c.has(style::kTabStop);
    default:
        return c.has(style::kTabStop);
    }
}

// A radio button: Windows draws a disabled one's text grey whatever colour the dialog gives
// it, while GTK keeps a colour set on the widget in every state.
class RadioCtrl : public wxRadioButton {
public:
    RadioCtrl(wxWindow* parent, int id, const wxRect& rect, long style)
        : wxRadioButton(parent, id, wxEmptyString, rect.GetPosition(), rect.GetSize(), style) {}

    bool SetForegroundColour(const wxColour& colour) override {
        chosen_ = colour;
        return apply_colour();
    }
    bool Enable(bool enable = true) override {
        bool changed = wxRadioButton::Enable(enable);
        apply_colour();
        return changed;
    }

private:
    bool apply_colour() {
        if (!chosen_.IsOk()) {
            return false;
        }
        return wxRadioButton::SetForegroundColour(
            IsThisEnabled() ? chosen_ : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    }

    wxColour chosen_;
};

} // namespace

bool modal_loop_running() {
    return !modal_stack().empty();
}

// One periodic timer of a dialog.
class DialogTimer : public wxTimer {
public:
    DialogTimer(DialogWindow* window, int id) : window_(window), id_(id) {}
    void Notify() override;

private:
    // Not owned. The window owns its timers through timers_, so this pointer is valid for as long
    // as the timer exists.
    DialogWindow* window_;
    int id_;
};

// The wx window of a CDialog. It forwards what it receives to its owner until the owner
// lets go of it (the window may outlive the dialog's end by one idle turn).
class DialogWindow : public wxDialog {
public:
    DialogWindow(CDialog* owner, wxWindow* parent, const wxString& title, long style)
        : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style),
          owner_(owner) {
        // Tells wx not to erase the background first; on_paint fills the whole client area itself,
        // which avoids flicker.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &DialogWindow::on_paint, this);
        Bind(wxEVT_CHAR_HOOK, &DialogWindow::on_char_hook, this);
        Bind(wxEVT_CLOSE_WINDOW, &DialogWindow::on_close, this);
        // Command events travel from a control up to its parents, so one handler on the dialog
        // window serves all its buttons.
        Bind(wxEVT_BUTTON, &DialogWindow::on_command, this);
        Bind(wxEVT_RADIOBUTTON, &DialogWindow::on_command, this);
        Bind(wxEVT_TEXT, &DialogWindow::on_text, this);
        Bind(wxEVT_SHOW, &DialogWindow::on_show, this);
        // Controls keep their template rectangles: wx would stretch a sole child window over
        // the whole client area (a dialog whose only window is one picture).
        Bind(wxEVT_SIZE, [](wxSizeEvent&) {});
    }

    // First step of tear_down. With owner_ null, the handlers below no longer reach the CDialog,
    // which may be destroyed before this window is.
    void detach() {
        owner_ = nullptr;
        for (auto& entry : timers_) {
            entry.second->Stop();
        }
    }

    // Starting an id that already runs restarts the same timer object with the new interval. An
    // interval of 0 is raised to 1 millisecond.
    bool start_timer(int id, unsigned milliseconds) {
        auto& timer = timers_[id];
        if (!timer) {
            timer = std::make_unique<DialogTimer>(this, id);
        }
        return timer->Start(static_cast<int>(std::max(1u, milliseconds)), wxTIMER_CONTINUOUS);
    }

    // Timers are stopped, not deleted: one may be stopped from inside its own tick.
    bool stop_timer(int id) {
        auto it = timers_.find(id);
        if (it == timers_.end() || !it->second->IsRunning()) {
            return false;
        }
        it->second->Stop();
        return true;
    }

    bool timer_running(int id) const {
        auto it = timers_.find(id);
        return it != timers_.end() && it->second->IsRunning();
    }

    void timer_fired(int id) {
        if (owner_) {
            owner_->timer_fired(id);
        }
    }

    // What the dialog paints under a child at offset (its statics lie over the artwork);
    // dc's origin is the child's top left.
    void paint_behind(wxDC& dc, const wxPoint& offset) {
        if (!owner_) {
            return;
        }
        wxPoint origin = dc.GetDeviceOrigin();
        dc.SetDeviceOrigin(origin.x - offset.x, origin.y - offset.y);
        owner_->paint(dc);
        dc.SetDeviceOrigin(origin.x, origin.y);
    }

    wxBitmap background;

private:
    void on_paint(wxPaintEvent&) {
        // wx requires a paint handler to create its wxPaintDC even when nothing is drawn, so this
        // comes before the owner check.
        wxPaintDC dc(this);
        if (owner_) {
            owner_->paint(dc);
        }
    }

    // Sees keys before the focused control does. PreTranslateKeyDown gets the first say and
    // consumes the key by returning true; Return and Escape are then turned into commands, and
    // what is left is skipped so that wx delivers it normally.
    void on_char_hook(wxKeyEvent& event) {
        if (!owner_) {
            event.Skip();
            return;
        }
        // PreTranslateKeyDown may end the dialog, and detach then clears owner_; the local copy is
        // what the later calls use.
        CDialog* owner = owner_;
        wxWindow* focus = dynamic_cast<wxWindow*>(event.GetEventObject());
        // The event may name the dialog itself instead of a control, in which case the real focus
        // is asked for.
        if (!focus || focus == this) {
            focus = wxWindow::FindFocus();
        }
        int focus_id = owner->item_id_of(focus);
        int code = event.GetKeyCode();
        int vk = virtual_key_from_wx(code);
        if (vk != 0 && owner->PreTranslateKeyDown(vk, focus_id)) {
            return;
        }
        if (vk == VK_RETURN) {
            const CDialog::Item* focused = owner->item(focus_id);
            // A multi-line edit that wants Return keeps the key as a line break; in other edits it
            // presses the default button.
            if (focused && focused->control->kind == ControlKind::Edit &&
                focused->control->has(style::kMultiline) &&
                focused->control->has(style::kWantReturn)) {
                event.Skip();
                return;
            }
            owner->press_enter(focus_id);
            return;
        }
        if (vk == VK_ESCAPE) {
            owner->dispatch_command(IDCANCEL);
            return;
        }
        event.Skip();
    }

    void on_close(wxCloseEvent& event) {
        if (!owner_) {
            event.Skip();
            return;
        }
        // A close that can be refused is refused and becomes a cancel command, so the title bar
        // button and Escape take the same path and the dialog decides whether to end. A close that
        // cannot be refused destroys the window.
        if (event.CanVeto()) {
            event.Veto();
            owner_->dispatch_command(IDCANCEL);
            return;
        }
        owner_->DestroyWindow();
    }

    void on_command(wxCommandEvent& event) {
        if (!owner_) {
            return;
        }
        // The item table is asked first, because the event may come from a window nested inside an
        // item. The event's own id serves only when no item is found.
        int id = owner_->item_id_of(dynamic_cast<wxWindow*>(event.GetEventObject()));
        owner_->dispatch_command(id != 0 ? id : event.GetId());
    }

    void on_text(wxCommandEvent& event) {
        if (!owner_) {
            return;
        }
        int id = owner_->item_id_of(dynamic_cast<wxWindow*>(event.GetEventObject()));
        // A control enters items_ after it has been created, so a text event sent during its
        // creation finds id 0 and runs no change handler.
        if (id != 0) {
            owner_->dispatch_change(id);
        }
    }

    void on_show(wxShowEvent& event) {
        event.Skip();
        if (owner_ && event.IsShown()) {
            owner_->after_show();
        }
    }

    CDialog* owner_;
    std::map<int, std::unique_ptr<DialogTimer>> timers_;
};

void DialogTimer::Notify() {
    window_->timer_fired(id_);
}

// Translates a wx key code to a Windows virtual key, or 0 when there is none, which on_char_hook
// passes on without consulting PreTranslateKeyDown. Digits and capitals have the same code in
// both; 'a' (97) becomes 'A' (65), and F5 becomes 0x70 + 4 = 0x74.
int virtual_key_from_wx(int code) {
    if (code >= '0' && code <= '9') {
        return code;
    }
    if (code >= 'A' && code <= 'Z') {
        return code;
    }
    if (code >= 'a' && code <= 'z') {
        return code - 'a' + 'A';
    }
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9) {
        return VK_NUMPAD0 + (code - WXK_NUMPAD0);
    }
    if (code >= WXK_F1 && code <= WXK_F12) {
        return 0x70 + (code - WXK_F1);
    }
    // wx key code -> Windows virtual key
    static const std::pair<int, int> kKeys[] = {
        {WXK_BACK, VK_BACK},
        {WXK_TAB, VK_TAB},
        {WXK_RETURN, VK_RETURN},
        {WXK_NUMPAD_ENTER, VK_RETURN},
        {WXK_ESCAPE, VK_ESCAPE},
        {WXK_SPACE, VK_SPACE},
        {WXK_DELETE, VK_DELETE},
        {WXK_NUMPAD_DELETE, VK_DELETE},
        {WXK_NUMPAD_DECIMAL, VK_DECIMAL},
        {WXK_NUMPAD_MULTIPLY, 0x6A},
        {WXK_NUMPAD_ADD, 0x6B},
        {WXK_NUMPAD_SEPARATOR, 0x6C},
        {WXK_NUMPAD_SUBTRACT, 0x6D},
        {WXK_NUMPAD_DIVIDE, 0x6F},
        {WXK_END, 0x23},
        {WXK_HOME, 0x24},
        {WXK_LEFT, 0x25},
        {WXK_UP, 0x26},
        {WXK_RIGHT, 0x27},
        {WXK_DOWN, 0x28},
        {WXK_INSERT, 0x2D},
    };
    for (const auto& [wx_code, vk] : kKeys) {
        if (code == wx_code) {
            return vk;
        }
    }
    return 0;
}

CDialog::CDialog(int template_id, wxWindow* parent)
    : template_id_(template_id), parent_(parent), paint_colour_(0xF0F0F0) {
} // the dialog face of Windows; nothing of wx before DoModal

CDialog::~CDialog() {
    // The derived part is gone already: no OnDestroy now. Owners end their dialogs first.
    tear_down(false);
}

wxWindow* CDialog::GetWindow() const {
    return window_;
}

bool CDialog::build_window(wxWindow* parent) {
    given_parent_ = parent;
    FrameworkStatus status = start_framework();
    if (!status.ok()) {
        error_ = status.text;
        return false;
    }
    template_ = find_dialog_template(template_id_, error_);
    if (!template_) {
        return false;
    }
    long wx_style = 0;
    if (template_->has(style::kCaption)) {
        wx_style |= wxCAPTION;
        if (template_->has(style::kSysMenu)) {
            wx_style |= wxSYSTEM_MENU | wxCLOSE_BOX;
        }
        if (template_->has(style::kMinimizeBox)) {
            wx_style |= wxMINIMIZE_BOX;
        }
    } else {
        // the skin's rounded window regions; GTK would drop the frame of a shaped window,
        // so only frameless dialogs are made shaped
        wx_style |= wxBORDER_NONE | wxFRAME_SHAPED;
    }
    if (parent == nullptr) {
        // the framework's default owner: the dialog shown last
        CDialog* top = top_dialog();
        parent = top ? top->GetWindow() : nullptr;
    }
    if (title_.IsEmpty()) {
        title_ = template_->caption;
    }
    window_ = new DialogWindow(this, parent, to_wx(title_), wx_style);
    set_window_role(window_, template_id_);
    window_->SetClientSize(template_->width * kPixelsPerDialogUnit,
                           template_->height * kPixelsPerDialogUnit);
    if (template_->font_points > 0) {
        window_->SetFont(point_font(template_->font_points * 10, template_->font_face));
    }
    items_.clear();
    default_id_ = 0;
    focus_id_ = 0;
    for (size_t i = 0; i < template_->controls.size(); ++i) {
        const ControlTemplate& control = template_->controls[i];
        bool background = i == 0 && control.kind == ControlKind::Picture && control.x == 0 &&
                          control.y == 0 && !control.has(style::kNotify) &&
                          bound_.count(control.id) == 0;
        Item entry;
        entry.control = &control;
        entry.text = control.text;
        entry.visible = !control.has(style::kHidden);
        entry.window = make_control(control, background);
        items_.push_back(entry);
        if (control.kind == ControlKind::Button && control.has(style::kDefault) &&
            default_id_ == 0) {
            default_id_ = control.id;
        }
    }
    if (icon_group_ != 0) {
        SetIcon(icon_group_);
    }
    if (region_ellipse_ != 0) {
        set_rounded_region(region_ellipse_);
    }
    register_open_dialog(this);
    {
        std::lock_guard<std::mutex> lock(g_post_mutex);
        window_serial_ = ++g_next_serial;
        g_post_targets[window_serial_] = this;
    }
    return true;
}

wxWindow* CDialog::make_control(const ControlTemplate& control, bool background) {
    wxRect rect = pixels(control);
    int id = control.id > 0 ? control.id : wxID_ANY;
    wxWindow* window = nullptr;
    auto bound = bound_.find(control.id);
    if (background) {
        window_->background = load_bitmap(control.bitmap);
        return nullptr;
    }
    if (bound != bound_.end()) {
        window = bound->second->create_window(window_, control, rect);
    } else {
        switch (control.kind) {
        case ControlKind::Static: {
            long align = control.has(style::kCenter)  ? wxALIGN_CENTRE_HORIZONTAL
                         : control.has(style::kRight) ? wxALIGN_RIGHT
                                                      : wxALIGN_LEFT;
            auto* text = new StaticCtrl(window_, id, rect, static_cast<int>(align),
                                        control.has(style::kVCenter));
            text->SetLabelText(to_wx(control.text));
            DialogWindow* dialog_window = window_;
            text->set_backdrop([dialog_window, text](wxDC& dc) {
                dialog_window->paint_behind(dc, text->GetPosition());
            });
            window = text;
            break;
        }
        case ControlKind::Picture: {
            auto* picture =
                new PictureCtrl(window_, id, rect, control.has(style::kNotify),
                                control.has(style::kBlackFrame), control.has(style::kVCenter));
            picture->set_fill(colour_from_colorref(paint_colour_));
            if (control.bitmap != 0) {
                picture->set_bitmap(load_bitmap(control.bitmap));
            }
            window = picture;
            break;
        }
        case ControlKind::Edit: {
            long wx_style = 0;
            if (control.has(style::kPassword)) {
                wx_style |= wxTE_PASSWORD;
            }
            if (control.has(style::kMultiline)) {
                wx_style |= wxTE_MULTILINE | wxTE_NO_VSCROLL;
            }
            if (control.has(style::kReadOnly)) {
                wx_style |= wxTE_READONLY;
            }
            if (control.has(style::kCenter)) {
                wx_style |= wxTE_CENTRE;
            } else if (control.has(style::kRight)) {
                wx_style |= wxTE_RIGHT;
            }
            if (!control.has(style::kBorder)) {
                wx_style |= wxBORDER_NONE;
            }
            auto* edit = new EditCtrl(window_, id, rect, wx_style, control.has(style::kNumber));
            edit->ChangeValue(to_wx(control.text));
            window = edit;
            break;
        }
        case ControlKind::Button: {
            auto* button =
                new wxButton(window_, id, wxEmptyString, rect.GetPosition(), rect.GetSize());
            button->SetLabelText(to_wx(control.text));
            window = button;
            break;
        }
        case ControlKind::Radio: {
            auto* radio =
                new RadioCtrl(window_, id, rect, control.has(style::kGroup) ? wxRB_GROUP : 0);
            radio->SetLabelText(to_wx(control.text));
            window = radio;
            break;
        }
        case ControlKind::ListBox:
            window = new wxListBox(window_, id, rect.GetPosition(), rect.GetSize());
            break;
        case ControlKind::ListView:
            window = new wxListCtrl(window_, id, rect.GetPosition(), rect.GetSize(),
                                    wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
            break;
        case ControlKind::Custom:
            window = new wxWindow(window_, id, rect.GetPosition(), rect.GetSize());
            break;
        }
    }
    if (window) {
        if (control.has(style::kHidden)) {
            window->Hide();
        }
        if (control.has(style::kDisabled)) {
            window->Disable();
        }
    }
    return window;
}

// While in_init_ is set, EndDialog and DestroyWindow only record the request, so the window and
// its controls stay valid until OnInitDialog returns. The caller then checks end_requested_ and
// tears down.
void CDialog::run_init() {
    in_init_ = true;
    bool default_focus = OnInitDialog();
    in_init_ = false;
    if (!window_ || end_requested_) {
        return;
    }
    // The first usable tab stop in template order gets the focus, unless OnInitDialog returned
    // false or already chose a control through GotoDlgCtrl. IsShown reports a control's own state
    // here, so it can be true although the dialog is not yet on screen.
    if (default_focus && focus_id_ == 0) {
        for (const Item& entry : items_) {
            if (entry.window && is_tab_stop(*entry.control) && entry.window->IsShown() &&
                entry.window->IsEnabled()) {
                focus_id_ = entry.control->id;
                entry.window->SetFocus();
                break;
            }
        }
    }
}

void CDialog::after_show() {
    if (!window_) {
        return;
    }
    // Without a window manager GTK maps a new window at 0,0 and does not give it the
    // focus; with one, both calls change nothing.
    wxPoint at = window_->GetPosition();
    window_->Move(at + wxPoint(1, 0));
    window_->Move(at);
    window_->Raise();
    // Repeats the focus request now that the window is shown; on a later show it returns to the
    // control last chosen through focus_id_.
    if (Item* entry = item(focus_id_); entry && entry->window) {
        entry->window->SetFocus();
    }
}

// Builds the dialog, runs its loop and returns the result given to EndDialog. Returns
// kDialogFailed, with the reason in error_, when a window already exists or cannot be built. The
// window is gone when this returns, so the same object can be run again.
int CDialog::DoModal() {
    if (window_) {
        error_ = "the dialog has a window already";
        return kDialogFailed;
    }
    modal_ = true;
    result_ = 0;
    end_requested_ = false;
    loop_end_sent_ = false;
    if (!build_window(parent_)) {
        modal_ = false;
        return kDialogFailed;
    }
    run_init();
    if (!window_) {
        return result_;
    }
    // Ended during OnInitDialog: no loop is started and the dialog is never shown, but OnDestroy
    // still runs.
    if (end_requested_) {
        tear_down(true);
        return result_;
    }
    window_->CentreOnParent();
    // Both the flag and the stack entry must be in place before ShowModal, because end_modal_loop
    // does nothing without them and handlers already run inside that call.
    loop_running_ = true;
    modal_stack().push_back(this);
    int code = window_->ShowModal();
    modal_stack().erase(std::remove(modal_stack().begin(), modal_stack().end(), this),
                        modal_stack().end());
    loop_running_ = false;
    // The loop ended without EndDialog or DestroyWindow, so the code from wx is the result.
    if (!end_requested_) {
        result_ = code;
    }
    int result = result_;
    tear_down(true);
    end_pending_outer_loops();
    return result;
}

// Builds a modeless dialog and returns while its window lives on. A template_id of 0 keeps the one
// given to the constructor. False also when OnInitDialog asked to end, in which case the window is
// already torn down.
bool CDialog::Create(int template_id, wxWindow* parent) {
    if (window_) {
        error_ = "the dialog has a window already";
        return false;
    }
    if (template_id != 0) {
        template_id_ = template_id;
    }
    modal_ = false;
    result_ = 0;
    end_requested_ = false;
    if (!build_window(parent)) {
        return false;
    }
    run_init();
    if (!window_) {
        return false;
    }
    if (end_requested_) {
        tear_down(true);
        return false;
    }
    window_->CentreOnParent();
    // Without the visible style the window stays hidden until ShowWindow is called.
    if (template_->has(style::kVisible)) {
        window_->Show();
    }
    return true;
}

// Ignored for a modal dialog, whose visibility belongs to ShowModal. Commands other than SW_HIDE
// all show the window.
void CDialog::ShowWindow(int command) {
    if (!window_ || modal_) {
        return;
    }
    window_->Show(command != SW_HIDE);
}

// Records the result and ends the dialog when that is possible: after OnInitDialog, by leaving the
// modal loop, or at once for a modeless dialog. Calls made without a window or during tear_down,
// such as from OnDestroy, have no effect.
void CDialog::EndDialog(int result) {
    if (!window_ || tearing_down_) {
        return;
    }
    result_ = result;
    end_requested_ = true;
    if (in_init_) {
        return; // DoModal or Create ends it once OnInitDialog has returned
    }
    if (modal_) {
        end_modal_loop();
        return;
    }
    tear_down(true);
}

void CDialog::DestroyWindow() {
    if (!window_ || tearing_down_) {
        return;
    }
    // The window must not go while its loop runs, so only the loop is ended and DoModal does the
    // teardown. Unlike EndDialog this leaves result_ alone: it is still 0 if EndDialog was not
    // called before.
    if (modal_ && loop_running_) {
        end_requested_ = true;
        end_modal_loop();
        return;
    }
    if (in_init_) {
        end_requested_ = true;
        return;
    }
    tear_down(true);
}

void CDialog::end_modal_loop() {
    // loop_end_sent_ keeps EndModal from being called twice for one loop.
    if (!loop_running_ || loop_end_sent_) {
        return;
    }
    // wx ends the innermost loop whichever dialog asks; an outer dialog waits for its turn
    if (modal_stack().empty() || modal_stack().back() != this) {
        return;
    }
    loop_end_sent_ = true;
    window_->EndModal(result_);
}

// Called after a modal loop has been left. If dialog A opens B and A calls EndDialog(1) while B
// runs, A only records the request; when B's DoModal finishes, A is innermost and its loop is
// ended here with 1. Each level repeats this for the next one out.
void CDialog::end_pending_outer_loops() {
    if (!modal_stack().empty() && modal_stack().back()->end_requested_) {
        modal_stack().back()->end_modal_loop();
    }
}

// Releases the window in a fixed order. Events are cut off first; OnDestroy then still finds
// window_ and the items; bound controls are told before their windows go; and the dialog leaves
// the open list and the post table before the window is destroyed. tearing_down_ stops a nested
// call from starting over.
void CDialog::tear_down(bool call_on_destroy) {
    if (!window_ || tearing_down_) {
        return;
    }
    tearing_down_ = true;
    window_->detach();
    if (call_on_destroy) {
        OnDestroy();
    }
    for (auto& entry : bound_) {
        entry.second->window_destroyed();
    }
    unregister_open_dialog(this);
    {
        // PostMessage reads window_serial_ from other threads, so the serial and its table entry
        // change together under this lock.
        std::lock_guard<std::mutex> lock(g_post_mutex);
        g_post_targets.erase(window_serial_);
        window_serial_ = 0;
    }
    DialogWindow* window = window_;
    // Cleared before the window is destroyed, so lookups made while the controls go find nothing
    // instead of a dying window.
    window_ = nullptr;
    items_.clear();
    if (modal_) {
        delete window; // no handler of it runs now: its loop has ended
    } else {
        window->Hide();
        window->Destroy(); // we may be inside one of its handlers
    }
    tearing_down_ = false;
    loop_end_sent_ = false;
}

// With duplicate ids the first in template order is returned. The pointer is good until items_ is
// cleared by tear_down.
CDialog::Item* CDialog::item(int id) {
    for (Item& entry : items_) {
        if (entry.control->id == id) {
            return &entry;
        }
    }
    return nullptr;
}

const CDialog::Item* CDialog::item(int id) const {
    return const_cast<CDialog*>(this)->item(id);
}

// Climbs from the given window to the item that contains it, since focus and events may belong to
// an inner part of a control. Gives 0 for null, for the dialog itself and for windows outside it.
int CDialog::item_id_of(const wxWindow* window) const {
    while (window && window != window_) {
        for (const Item& entry : items_) {
            if (entry.window == window) {
                return entry.control->id;
            }
        }
        window = window->GetParent();
    }
    return 0;
}

wxWindow* CDialog::GetDlgItem(int id) const {
    const Item* entry = item(id);
    return entry ? entry->window : nullptr;
}

void CDialog::SetDlgItemText(int id, const CString& text) {
    Item* entry = item(id);
    if (!entry) {
        return;
    }
    // Stored for windowless items too, and it is what GetDlgItemText returns for items that are
    // not text fields.
    entry->text = text;
    wxWindow* window = entry->window;
    if (!window) {
        return;
    }
    if (auto* edit = dynamic_cast<wxTextCtrl*>(window)) {
        edit->SetValue(to_wx(text)); // a change notification, as SetWindowText sends one
    } else if (auto* control = dynamic_cast<wxControl*>(window)) {
        control->SetLabelText(to_wx(text));
    } else {
        window->SetLabel(to_wx(text));
        window->Refresh();
    }
}

CString CDialog::GetDlgItemText(int id) const {
    const Item* entry = item(id);
    if (!entry) {
        return CString();
    }
    // The user may have typed since the last SetDlgItemText, so a text field is read live and not
    // from entry->text.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(entry->window)) {
        return from_wx(edit->GetValue());
    }
    return entry->text;
}

void CDialog::SetWindowText(const CString& title) {
    title_ = title;
    if (window_) {
        window_->SetTitle(to_wx(title));
    }
}

void CDialog::show_item(int id, bool show) {
    Item* entry = item(id);
    if (!entry) {
        return;
    }
    entry->visible = show;
    if (entry->window) {
        // The background picture has no window; paint reads its visible flag, so a repaint is
        // enough to show or hide it.
        entry->window->Show(show);
    } else if (window_) {
        window_->Refresh();
    }
}

bool CDialog::item_visible(int id) const {
    const Item* entry = item(id);
    if (!entry) {
        return false;
    }
    return entry->window ? entry->window->IsShown() : entry->visible;
}

void CDialog::enable_item(int id, bool enable) {
    if (Item* entry = item(id); entry && entry->window) {
        entry->window->Enable(enable);
    }
}

bool CDialog::item_enabled(int id) const {
    const Item* entry = item(id);
    return entry && entry->window && entry->window->IsEnabled();
}

void CDialog::GotoDlgCtrl(int id) {
    Item* entry = item(id);
    if (!entry || !entry->window) {
        return;
    }
    // A remembered id keeps run_init from choosing the default control, and after_show gives it
    // the focus again.
    focus_id_ = id;
    entry->window->SetFocus();
}

// Searches forward in template order and wraps round at the end: with 5 items and the control at
// index 3 it tries 4, 0, 1 and 2. The control itself is never returned; null means that it is
// unknown or has no usable neighbour.
wxWindow* CDialog::GetNextDlgTabItem(const wxWindow* control) const {
    auto self = std::find_if(items_.begin(), items_.end(),
                             [control](const Item& entry) { return entry.window == control; });
    if (self == items_.end()) {
        return nullptr;
    }
    size_t start = static_cast<size_t>(self - items_.begin());
    for (size_t step = 1; step < items_.size(); ++step) {
        const Item& entry = items_[(start + step) % items_.size()];
        if (entry.window && is_tab_stop(*entry.control) && entry.window->IsShown() &&
            entry.window->IsEnabled()) {
            return entry.window;
        }
    }
    return nullptr;
}

// 0 also when the focus lies in another window.
int CDialog::focused_item() const {
    return window_ ? item_id_of(wxWindow::FindFocus()) : 0;
}

void CDialog::SetIcon(int icon_group) {
    icon_group_ = icon_group;
    if (window_) {
        wxIconBundle icons = load_icon_group(icon_group);
        if (!icons.IsEmpty()) {
            window_->SetIcons(icons);
        }
    }
}

void CDialog::set_rounded_region(int ellipse) {
    region_ellipse_ = ellipse;
    // Only dialogs without a caption were created with wxFRAME_SHAPED; for others the ellipse is
    // remembered but has no effect.
    if (window_ && window_->HasFlag(wxFRAME_SHAPED)) {
        wxSize size = window_->GetClientSize();
        window_->SetShape(rounded_region(size.x, size.y, ellipse));
    }
}

void CDialog::set_paint_colour(std::uint32_t colorref) {
    paint_colour_ = colorref;
    if (window_) {
        for (Item& entry : items_) {
            // Pictures hold their own copy of the fill colour, so a repaint of the dialog alone
            // would leave them in the old one.
            if (auto* picture = dynamic_cast<PictureCtrl*>(entry.window)) {
                picture->set_fill(colour_from_colorref(colorref));
            }
        }
        window_->Refresh();
    }
}

void CDialog::Invalidate() {
    if (window_) {
        window_->Refresh();
    }
}

// Timers belong to the window: before DoModal or Create has built it this returns false, and a new
// window starts without timers.
bool CDialog::SetTimer(int id, unsigned milliseconds) {
    return window_ && window_->start_timer(id, milliseconds);
}

bool CDialog::KillTimer(int id) {
    return window_ && window_->stop_timer(id);
}

// May be called from another thread while the dialog object exists. True means that the message
// was queued, not that it was delivered: the window may go before its turn comes.
bool CDialog::PostMessage(unsigned message, long wparam, long lparam) {
    unsigned long serial = 0;
    {
        std::lock_guard<std::mutex> lock(g_post_mutex);
        serial = window_serial_;
    }
    if (serial == 0 || !wxTheApp) {
        return false;
    }
    // wx queues this for the UI thread safely from any thread
    wxTheApp->CallAfter([serial, message, wparam, lparam] {
        CDialog* target = nullptr;
        {
            std::lock_guard<std::mutex> lock(g_post_mutex);
            auto it = g_post_targets.find(serial);
            target = it != g_post_targets.end() ? it->second : nullptr;
        }
        if (target) {
            // Called after the lock is released, because OnMessage may post again or end the
            // dialog and both take the same mutex.
            target->OnMessage(message, wparam, lparam);
        }
    });
    return true;
}

void CDialog::timer_fired(int id) {
    // Checked again on arrival, so a tick for a timer stopped in the meantime does not reach
    // OnTimer.
    if (window_ && window_->timer_running(id)) {
        OnTimer(id);
    }
}

void CDialog::paint(wxDC& dc) {
    wxSize size = window_->GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour_from_colorref(paint_colour_)));
    dc.DrawRectangle(wxPoint(0, 0), size);
    // A first item without a window is the background picture; show_item can switch it off.
    // OnPaint comes last and draws over both the fill and the bitmap.
    if (!items_.empty() && !items_.front().window && items_.front().visible &&
        window_->background.IsOk()) {
        dc.DrawBitmap(window_->background, 0, 0, true);
    }
    OnPaint(dc);
}

// A second call for the same id replaces the handler. Handlers belong to the dialog object, so
// they may be set before the window exists and serve later windows too.
void CDialog::map_command(int id, std::function<void()> handler) {
    commands_[id] = std::move(handler);
}

void CDialog::map_change(int id, std::function<void()> handler) {
    changes_[id] = std::move(handler);
}

void CDialog::bind_control(int id, BoundControl& control) {
    // Only the address is kept. Binding has to happen before the window is built to take effect,
    // and the control must live until tear_down has called its window_destroyed.
    bound_[id] = &control;
}

void CDialog::send_command(int id) {
    dispatch_command(id);
}

// A mapped handler takes precedence, even over OnOK and OnCancel for IDOK and IDCANCEL. Other ids
// without a handler are ignored.
void CDialog::dispatch_command(int id) {
    auto it = commands_.find(id);
    if (it != commands_.end()) {
        std::function<void()> handler = it->second; // the handler may remap the id
        handler();
        return;
    }
    if (id == IDOK) {
        OnOK();
    } else if (id == IDCANCEL) {
        OnCancel();
    }
}

void CDialog::dispatch_change(int id) {
    auto it = changes_.find(id);
    if (it != changes_.end()) {
        // Copied for the same reason as in dispatch_command: remapping the id would destroy the
        // function while it runs.
        std::function<void()> handler = it->second;
        handler();
    }
}

// Return presses the focused button, otherwise the default button, otherwise it counts as IDOK. A
// disabled button swallows the key: a disabled focused button does not fall back to the default
// one, nor a disabled default button to IDOK.
void CDialog::press_enter(int focus_id) {
    const Item* focused = item(focus_id);
    if (focused && focused->window && focused->control->kind == ControlKind::Button) {
        if (focused->window->IsEnabled()) {
            dispatch_command(focus_id);
        }
        return;
    }
    if (default_id_ != 0) {
        const Item* default_item = item(default_id_);
        if (default_item && default_item->window && !default_item->window->IsEnabled()) {
            return;
        }
        dispatch_command(default_id_);
        return;
    }
    dispatch_command(IDOK);
}

bool DialogProbe::timer_running(const CDialog& dialog, int id) {
    return dialog.window_ && dialog.window_->timer_running(id);
}

bool DialogProbe::ending(const CDialog& dialog) {
    // Stays true after the teardown, until the next DoModal or Create resets it.
    return dialog.end_requested_;
}

// Delivers one tick at once without waiting for the interval, along the same path as a real one.
// The timer's own schedule is left as it is; false when the timer is not running.
bool DialogProbe::tick(CDialog& dialog, int id) {
    if (!timer_running(dialog, id)) {
        return false;
    }
    dialog.window_->timer_fired(id);
    return true;
}

} // namespace platform::ui
