// The run step: the sign-in on its worker behind the modal wait dialog, its verdict, and
// the operation of the current mode (a payment: the main cashier dialog, modally; revoke,
// refund and add value: their signed-in part).

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include "gateway/gateway.h"
#include "service/answer_delivery.h"
#include "service/library_interface.h"
#include "service/login_worker.h"
#include "service/softpos_interface.h"

namespace {

constexpr int kLargeScreenWidth = 1024;

// Without a window the wait cannot be shown: wait for the worker here, judged as the
// dialog would judge it.
void wait_without_window() {
    while (!sign_in_wait_over()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void run_pay_dialog(CashierWindows* windows, bool large) {
    if (windows) {
        windows->run_channel_dialog(large); // it has answered, shown or not
    } else {
        write_log("no cashier windows in this process: the payment cannot be shown",
                  kLogError);
        deliver_channel_dialog_answers(false);
    }
    write_log("after channelDlg.DoModal", kLogDebug);
    const int last_error = errno;
    write_log("GetLastError", kLogDebug);
    write_log("Error Code = " + std::to_string(last_error), kLogDebug);
}

} // namespace

void SoftposInterface::start_sign_in(std::string mer_id, std::string mer_dep_id,
                                     std::string mer_term_id, std::string device_id) {
    join_sign_in();
    g_loginReq.mer_id = std::move(mer_id);
    g_loginReq.mer_dep_id = std::move(mer_dep_id);
    g_loginReq.mer_term_id = std::move(mer_term_id);
    g_loginReq.device_id = std::move(device_id);
    g_loginReq.config_dir = config_dir;
    try {
        sign_in_thread = std::thread(user_login_func, nullptr);
    } catch (const std::system_error& e) {
        // No thread: the sign-in fails as one without a reply does.
        write_log(std::string("the sign-in worker cannot start: ") + e.what(),
                  kLogError);
        g_loginResult.store(0);
        g_loginDone.store(1, std::memory_order_release);
    }
}

void SoftposInterface::run_operation(std::string mer_id, std::string mer_dep_id,
                                     std::string mer_term_id, std::string device_id) {
    g_loginDone.store(0);
    start_sign_in(mer_id, mer_dep_id, mer_term_id, device_id);
    CashierWindows* windows = cashier_windows();
    const int width = windows ? windows->screen_width() : 0;
    const bool large = width >= kLargeScreenWidth;
    // What the layouts were chosen by: a wrong window at a desk is told by this line.
    write_log("screen width " + std::to_string(width) + ": " + (large ? "large" : "small") +
                  " layout",
              kLogDebug);
    if (!windows || windows->run_login_wait(large) == kWindowFailed) {
        write_log("the sign-in wait dialog cannot be shown", kLogError);
        wait_without_window();
    }
    // The wait ends only once the worker has set its flag, so this join is short.
    join_sign_in();

    // A sign-in is judged by its own result, never by a reply an earlier one left.
    if (g_loginDone.load() == 0 || g_loginResult.load() == 0) {
        g_loginDone.store(0);
        show_message_box_hooked(gbk_text("签到失败"),
                                gbk_text("网络异常，请检测门店网络，\n请稍后重启"));
        return;
    }
    if (g_payMode) {
        run_pay_dialog(windows, large);
    } else if (g_revokeMode) {
        revoke_signed_in();
    } else if (g_refundMode) {
        refund_signed_in(false);
    } else if (g_addValueMode) {
        add_value_signed_in();
    }
}
