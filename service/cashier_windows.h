#pragma once
// The library's windows as the service sees them. service/ knows no window toolkit: the
// dialogs install their implementation when the library loads (as they install the message
// box of gateway/message_box.h), and tests install their own. Host thread only, but for
// on_ui_thread, which any thread may call.

#include <memory>
#include <string>

// The result of a window that could not be shown (no display, no template).
constexpr int kWindowFailed = -1;
// The end code of a window the cashier confirmed (the framework's IDOK).
constexpr int kWindowConfirmed = 1;

// An open modeless main cashier dialog, owned by the service object. Destroying the handle
// ends the dialog when it is still open: its window goes, and it answers the host then.
class ChannelDialogHandle {
public:
    virtual ~ChannelDialogHandle() = default;
    // Whether its window still exists (the cashier has not ended it yet).
    virtual bool is_open() const = 0;
    // Whether it waits in a window of its own (a box, a payment dialog): its handler's
    // frames are below the caller then, so it must not be ended now.
    virtual bool is_busy() const { return false; }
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

    // The windows of revoke, refund and add value: modal, without parent. Each returns its
    // end code once it ended, or kWindowFailed at once when it cannot be shown (as a process
    // without the library's windows gives for all of them).
    //
    // The refund confirmation over g_refundReq (kWindowConfirmed: refund) and the refund's
    // result text, RefundResp's resultDesc.
    virtual int run_refund_confirm() { return kWindowFailed; }
    virtual int run_refund_result() { return kWindowFailed; }
    // The invoice request for an amount in fen (decimal text), where the cashier applies for
    // the invoice; the invoice refusal with its reason (local code page).
    virtual int run_invoice_request(const std::string& /*amount_fen*/) { return kWindowFailed; }
    virtual int run_invoice_refusal(const std::string& /*reason*/) { return kWindowFailed; }
    // The member query; points_mode 1: it grants the order's points to the member found.
    virtual int run_membership_query(unsigned char /*points_mode*/) { return kWindowFailed; }
    // The failure box "交易失败" with a code and a reason (local code page); returns once it
    // was closed and has answered the host, shown or not.
    virtual void show_failure_box(const std::string& code, const std::string& reason);
};

// What stands for the failure box where none can be shown: a log line with both texts, and
// the box's answer to the host.
void failure_box_not_shown(const std::string& code, const std::string& reason);

// Installs the windows for the whole process (nullptr removes them). Not owned.
void set_cashier_windows(CashierWindows* windows);
// The installed windows, or null in a process without them.
CashierWindows* cashier_windows();
