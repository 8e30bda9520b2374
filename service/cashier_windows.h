#pragma once
// The library's windows as the service sees them. service/ knows no window toolkit: the
// dialogs install their implementation when the library loads (as they install the message
// box of gateway/message_box.h), and tests install their own. Host thread only, but for
// on_ui_thread, which any thread may call.

#include <memory>

// The result of a window that could not be shown (no display, no template).
constexpr int kWindowFailed = -1;

// An open modeless main cashier dialog, owned by the service object. Destroying the handle
// ends the dialog when it is still open: its window goes, and it answers the host then.
class ChannelDialogHandle {
public:
    virtual ~ChannelDialogHandle() = default;
    // Whether its window still exists (the cashier has not ended it yet).
    virtual bool is_open() const = 0;
};

class CashierWindows {
public:
    virtual ~CashierWindows() = default;

    // Primary screen width in pixels; 0 when no window can be shown.
    virtual int screen_width() = 0;
    // False when the calling thread is not the one the windows run on.
    virtual bool on_ui_thread() = 0;
    // The sign-in wait dialog (large or small layout), modal; returns once it ended (its end
    // code), or kWindowFailed at once when it cannot be shown.
    virtual int run_login_wait(bool large) = 0;
    // The main cashier dialog, modal; returns once it was destroyed and has answered. When it
    // cannot be shown it answers as a dialog ended at once would, and returns kWindowFailed.
    virtual int run_channel_dialog(bool large) = 0;
    // The main cashier dialog in its large layout, modeless on the host's event loop. Null
    // when it cannot be shown or ended itself at once; it has then answered already.
    virtual std::unique_ptr<ChannelDialogHandle> open_channel_dialog() = 0;
    // The library is about to be unloaded: nothing of its windows may outlive its code.
    virtual void unload() {}
};

// Installs the windows for the whole process (nullptr removes them). Not owned.
void set_cashier_windows(CashierWindows* windows);
// The installed windows, or null in a process without them.
CashierWindows* cashier_windows();
