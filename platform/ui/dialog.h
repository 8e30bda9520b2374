#pragma once
// CDialog: what the system's dialogs expect of the framework's dialog class, on wx.
//
// The object and its window are apart, as in the framework: the object lives on the
// caller's stack (or with its owner), DoModal or Create makes the window from the
// dialog's template, and the window goes when the dialog ends, while the object and its
// fields stay readable. The layer takes care of the points where wxGTK differs:
// - the initialisation (OnInitDialog) runs before the window is shown; a dialog ended
//   inside it returns its code from DoModal (or Create fails) without ever showing;
// - OnDestroy runs while the derived dialog and its controls still exist, for modal and
//   modeless dialogs alike, before the window is torn down;
// - ending a dialog twice is harmless (the later code wins until the window is gone, as
//   with EndDialog), and ending a dialog whose window is gone does nothing;
// - ending a modal dialog whose loop is not the innermost one waits until the inner loops
//   have ended (wx would end the wrong loop);
// - the dialog keys of Windows: Enter is the command of the focused push button, else of
//   the default button (none when it is disabled), else IDOK; Esc and closing the window
//   are IDCANCEL. Commands IDOK and IDCANCEL go to OnOK and OnCancel unless mapped; a
//   dialog that ignores them overrides those (or maps the command to nothing);
// - a modeless dialog destroys its window when it is ended;
// - without a window manager a new window keeps its place and gets the keyboard focus.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <wx/dc.h>
#include <wx/window.h>

#include "platform/platform.h"
#include "platform/ui/dialog_template.h"

class wxDialog;

// Result codes of the framework.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
// DoModal's result when the window could not be made (no display, no template).
constexpr int kDialogFailed = -1;
// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;

namespace platform::ui {

class DialogWindow;
class DialogProbe;

// A C++ object that makes the window of one template control in place of the layer's
// standard control of its kind (the framework's subclassing, DDX_Control). The window
// belongs to the dialog's window; the object outlives it.
class BoundControl {
public:
    virtual ~BoundControl() = default;
    // Makes the control's window inside parent at rect (pixels).
    virtual wxWindow* create_window(wxWindow* parent, const ControlTemplate& control,
                                    const wxRect& rect) = 0;
    // The window is being torn down; drop every pointer to it.
    virtual void window_destroyed() = 0;
};

// The virtual key codes of Windows for the keys the dialogs look at.
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_NUMPAD0 = 0x60; // to VK_NUMPAD9 = 0x69
constexpr int VK_DECIMAL = 0x6E;
// The virtual key of a wx key code: digits and letters as their ASCII upper case, the
// numeric keypad as VK_NUMPAD0..9 and VK_DECIMAL; 0 for keys without one here.
int virtual_key_from_wx(int wx_key_code);

class CDialog {
public:
    CDialog(int template_id, wxWindow* parent = nullptr);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Runs the dialog modally on the calling thread; returns the code it was ended with,
    // or kDialogFailed when the window could not be made (framework_status() or
    // last_error() tell why). OnDestroy has run when it returns.
    int DoModal();
    // Makes the window modelessly (shown at once when the template is visible) and runs
    // OnInitDialog. False when the window could not be made or the dialog ended itself
    // during its initialisation (its window is then gone already).
    bool Create(int template_id, wxWindow* parent = nullptr);
    void ShowWindow(int command);
    // Ends the dialog with result: a modal loop returns it; a modeless dialog runs
    // OnDestroy and loses its window at once.
    void EndDialog(int result);
    // Runs OnDestroy and tears the window down (a modal loop ends with the last result).
    void DestroyWindow();

    bool HasWindow() const { return window_ != nullptr; }
    // The window, for parents of other dialogs and for drawing; null without one.
    wxWindow* GetWindow() const;
    // The parent its window was last made with; null when it was given none (the window is
    // then owned by the dialog shown last, as the framework does for an ownerless dialog).
    wxWindow* given_parent() const { return given_parent_; }
    int template_id() const { return template_id_; }
    bool is_modal() const { return modal_; }
    const DialogTemplate* dialog_template() const { return template_; }
    const std::string& last_error() const { return error_; }

    // Controls by template id (the first of equal ids). Null without window or control, and
    // for the background picture, which the dialog paints itself.
    wxWindow* GetDlgItem(int id) const;
    // Texts in GBK. For edits the text is the typed one; for other controls, what was set.
    void SetDlgItemText(int id, const CString& text);
    CString GetDlgItemText(int id) const;
    void SetWindowText(const CString& title);
    CString GetWindowText() const { return title_; }

    void show_item(int id, bool show);
    bool item_visible(int id) const;
    void enable_item(int id, bool enable);
    bool item_enabled(int id) const;
    // Moves the focus to a control (before the window is shown: once it is).
    void GotoDlgCtrl(int id);
    // The next tab stop after control in template order, wrapping round, that is shown and
    // enabled (where the dialog manager moves the focus); null when there is no other.
    wxWindow* GetNextDlgTabItem(const wxWindow* control) const;
    // The control that has the keyboard focus, 0 for none.
    int focused_item() const;
    void SetDefID(int id) { default_id_ = id; }
    int GetDefID() const { return default_id_; }

    // Look: window icon (big and small) from an icon group; the rounded window region of
    // CreateRoundRectRgn over the client rectangle with a corner ellipse of ellipse x
    // ellipse pixels (dialogs without caption only); the colour with which painting fills
    // the client area (COLORREF).
    void SetIcon(int icon_group);
    void set_rounded_region(int ellipse);
    void set_paint_colour(std::uint32_t colorref);
    void Invalidate();

    // Timers by id on the UI thread; a second SetTimer of an id restarts it. False without
    // a window (SetTimer) or when no such timer runs (KillTimer). They end with the window.
    bool SetTimer(int id, unsigned milliseconds);
    bool KillTimer(int id);

    // Any thread: queues a message for the dialog's window (WM_USER + n style); OnMessage
    // handles it on the UI thread, unless the window has gone by then, when it is dropped.
    // False when the dialog has no window now.
    bool PostMessage(unsigned message, long wparam = 0, long lparam = 0);

protected:
    // Runs before the window is shown. True: the focus goes to the first visible, enabled
    // tab-stop control (false: the dialog placed it itself).
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // Runs before the window is torn down; the controls can still be read.
    virtual void OnDestroy() {}
    virtual void OnTimer(int id) { (void)id; }
    virtual void OnMessage(unsigned message, long wparam, long lparam) {
        (void)message;
        (void)wparam;
        (void)lparam;
    }
    // Paints over the paint colour and the background picture.
    virtual void OnPaint(wxDC& dc) { (void)dc; }
    // A key goes down in the dialog: vk is its Windows virtual key, focus_id the control
    // that has the focus (0 for none). True consumes the key (no dialog key, no typing).
    virtual bool PreTranslateKeyDown(int vk, int focus_id) {
        (void)vk;
        (void)focus_id;
        return false;
    }

    // The message map: a click (buttons, radio buttons, notifying pictures) or an Enter
    // that chose this id; and the change notification of an edit.
    void map_command(int id, std::function<void()> handler);
    void map_change(int id, std::function<void()> handler);
    // Makes control id through control (call in the constructor).
    void bind_control(int id, BoundControl& control);

    // Sends a command as a click would.
    void send_command(int id);

private:
    friend class DialogWindow;
    friend class DialogProbe;

    struct Item {
        const ControlTemplate* control = nullptr;
        wxWindow* window = nullptr; // null for the background picture
        CString text;
        bool visible = true;
    };

    bool build_window(wxWindow* parent);
    wxWindow* make_control(const ControlTemplate& control, bool background);
    void run_init();
    void after_show();
    void tear_down(bool call_on_destroy);
    Item* item(int id);
    const Item* item(int id) const;
    int item_id_of(const wxWindow* window) const;
    void dispatch_command(int id);
    void dispatch_change(int id);
    void press_enter(int focus_id);
    void timer_fired(int id);
    void paint(wxDC& dc);
    void end_modal_loop();
    static void end_pending_outer_loops();

    int template_id_;
    unsigned long window_serial_ = 0; // names the current window for posted messages
    wxWindow* parent_;
    wxWindow* given_parent_ = nullptr;
    const DialogTemplate* template_ = nullptr;
    DialogWindow* window_ = nullptr;
    std::vector<Item> items_;
    std::map<int, BoundControl*> bound_;
    std::map<int, std::function<void()>> commands_;
    std::map<int, std::function<void()>> changes_;
    CString title_;
    std::string error_;
    int result_ = 0;
    int default_id_ = 0;
    int focus_id_ = 0; // focus to give once shown
    int icon_group_ = 0;
    int region_ellipse_ = 0;
    std::uint32_t paint_colour_;
    bool modal_ = false;
    bool in_init_ = false;
    bool end_requested_ = false;
    bool loop_running_ = false;
    bool loop_end_sent_ = false;
    bool tearing_down_ = false;
};

} // namespace platform::ui

using platform::ui::CDialog;
