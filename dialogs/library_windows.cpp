#include "dialogs/library_windows.h"

#include <memory>
#include <wx/app.h>

#include "dialogs/after_sale_windows.h"
#include "dialogs/dlg_channel.h"
#include "dialogs/dlg_login_wait.h"
#include "dialogs/message_boxes.h"
#include "gateway/gateway.h"
#include "platform/ui/ui.h"
#include "service/service.h"

namespace {

void not_shown(const char* which, const std::string& why) {
    write_log(std::string(which) + " not shown (" + why + ")", kLogError);
}

// The modeless main cashier dialog of a reused sign-in, owned by the service object.
class ModelessChannel : public ChannelDialogHandle {
public:
    explicit ModelessChannel(std::unique_ptr<CDlgChannel> dialog) : dialog_(std::move(dialog)) {}
    // Ends it while its window exists: it answers the host then.
    ~ModelessChannel() override { dialog_->DestroyWindow(); }
    bool is_open() const override { return dialog_->HasWindow(); }
    // No entry runs while it is open, so a modal loop that runs is one it opened.
    bool is_busy() const override { return is_open() && platform::ui::modal_loop_running(); }

private:
    std::unique_ptr<CDlgChannel> dialog_;
};

class LibraryWindows : public CashierWindows {
public:
    int screen_width() override {
        // The sign-in wait dialog comes first: its background picture is decoded beside the
        // toolkit's start and handed to the dialog once the start is done.
        int background = 0;
        wxImage picture;
        auto decode_wait_background = [&background, &picture](int width) {
            background = platform::ui::dialog_background_bitmap(
                platform::ui::is_large_width(width) ? CDlgLoginWait::kTemplateId
                                                    : CDlgLoginWaitSmall::kTemplateId);
            picture = platform::ui::decode_bitmap_apart(background);
        };
        if (!platform::ui::start_framework(decode_wait_background).ok()) {
            return 0;
        }
        platform::ui::offer_bitmap(background, std::move(picture));
        return platform::ui::screen_width();
    }

    bool on_ui_thread() override { return platform::ui::on_framework_thread(); }

    int run_login_wait(bool large) override {
        std::unique_ptr<CDlgLoginWait> wait;
        if (large) {
            wait = std::make_unique<CDlgLoginWait>();
        } else {
            wait = std::make_unique<CDlgLoginWaitSmall>();
        }
        // The main cashier dialog follows the wait at once when the sign-in succeeds; its
        // large background picture is decoded while the wait dialog waits for its first poll,
        // instead of after it.
        wait->set_next_dialog(large ? CDlgChannel::kTemplateId : CDlgChannelSmall::kTemplateId);
        const int code = wait->DoModal();
        if (code == kDialogFailed) {
            not_shown("sign-in wait dialog", wait->last_error());
            return kWindowFailed;
        }
        return code;
    }

    int run_channel_dialog(bool large) override {
        std::unique_ptr<ChannelDialog> dialog;
        if (large) {
            dialog = std::make_unique<CDlgChannel>();
        } else {
            dialog = std::make_unique<CDlgChannelSmall>();
        }
        const int code = dialog->DoModal();
        if (code == kDialogFailed) {
            // It never had a window to lose, so it has not answered: the host must still
            // learn that the payment ended.
            not_shown("main cashier dialog", dialog->last_error());
            deliver_channel_dialog_answers(false);
            return kWindowFailed;
        }
        return code;
    }

    std::unique_ptr<ChannelDialogHandle> open_channel_dialog() override {
        auto dialog = std::make_unique<CDlgChannel>();
        if (!dialog->Create(CDlgChannel::kTemplateId)) {
            // The error text tells two failures apart. With one, the host has had no answer and
            // gets it here; without one, answering again would answer it twice.
            if (!dialog->last_error().empty()) {
                not_shown("main cashier dialog", dialog->last_error());
                deliver_channel_dialog_answers(false);
            }
            // else: it ended itself during its initialisation and has answered.
            return nullptr;
        }
        dialog->ShowWindow(SW_SHOW);
        return std::make_unique<ModelessChannel>(std::move(dialog));
    }

    int run_refund_confirm() override { return run_refund_confirm_window(); }
    int run_refund_result() override { return run_refund_result_window(); }
    int run_invoice_request(const std::string& amount_fen) override {
        return run_invoice_request_window(amount_fen);
    }
    int run_invoice_refusal(const std::string& reason) override {
        return run_invoice_refusal_window(reason);
    }
    int run_membership_query(unsigned char points_mode) override {
        return run_membership_query_window(points_mode);
    }
    void show_failure_box(const std::string& code, const std::string& reason) override {
        ::show_failure_box(CString(code), CString(reason), nullptr);
    }
};

// Defined ahead of the installer below because statics in one file are initialised in order, so
// the object is constructed before its address is handed out.
LibraryWindows g_libraryWindows;

// Installing a pointer touches no window, so it may happen while the library loads.
const bool g_libraryWindowsInstalled = [] {
    // The flag exists to give this call an initialiser to run in.
    install_library_windows();
    return true;
}();

} // namespace

CashierWindows& library_windows() {
    return g_libraryWindows;
}

void install_library_windows() {
    (void)g_libraryWindowsInstalled;
    // The address stays valid for as long as the static object lives, and a repeated call passes
    // the same one again.
    set_cashier_windows(&g_libraryWindows);
}
