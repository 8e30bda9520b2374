/*
 * Keeps the one process-wide pointer to the installed windows and supplies the failure box's
 * fallback, which logs both texts and still answers the host.
 */
#include "service/cashier_windows.h"

#include <atomic>

#include "gateway/gateway.h"
#include "service/answer_delivery.h"

namespace {

// Atomic because refusal() in entry_guard.cpp reads it on whichever thread calls an entry.
std::atomic<CashierWindows*> g_cashierWindows{nullptr};

} // namespace

void set_cashier_windows(CashierWindows* windows) {
    g_cashierWindows.store(windows);
}

CashierWindows* cashier_windows() {
    return g_cashierWindows.load();
}

void CashierWindows::show_failure_box(const std::string& code, const std::string& reason) {
    failure_box_not_shown(code, reason);
}

// The cashier cannot be told; the log is.
void failure_box_not_shown(const std::string& code, const std::string& reason) {
    write_log("failure box not shown: " + code + " / " + reason, kLogError);
    deliver_box_answers();
}
