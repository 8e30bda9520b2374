#include "dialogs/library_windows.h"

#include <memory>
#include <wx/app.h>

#include "dialogs/dlg_login_wait.h"
#include "gateway/logger.h"
#include "platform/ui/framework.h"
#include "service/answer_delivery.h"
#include "service/cashier_windows.h"

namespace {

void not_shown(const char* which, const std::string& why) {
    write_log(std::string(which) + " not shown (" + why + ")", "VEMTORA_LOG_ERROR");
}

class LibraryWindows : public CashierWindows {
public:
    int screen_width() override {
        if (!platform::ui::start_framework().ok()) {
            return 0;
        }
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
        const int code = wait->DoModal();
        if (code == kDialogFailed) {
            not_shown("sign-in wait dialog", wait->last_error());
            return kWindowFailed;
        }
        return code;
    }

    int run_channel_dialog(bool /*large*/) override {
        // The main cashier dialog is not built yet: the payment ends unpaid at once.
        not_shown("main cashier dialog", "not built yet");
        deliver_channel_dialog_answers(false);
        return kWindowFailed;
    }

    std::unique_ptr<ChannelDialogHandle> open_channel_dialog() override {
        not_shown("main cashier dialog", "not built yet");
        deliver_channel_dialog_answers(false);
        return nullptr;
    }
};

LibraryWindows g_libraryWindows;

// Installing a pointer touches no window, so it may happen while the library loads.
const bool g_libraryWindowsInstalled = [] {
    install_library_windows();
    return true;
}();

} // namespace

CashierWindows& library_windows() {
    return g_libraryWindows;
}

void install_library_windows() {
    (void)g_libraryWindowsInstalled;
    set_cashier_windows(&g_libraryWindows);
}
