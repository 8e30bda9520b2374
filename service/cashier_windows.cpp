#include "service/cashier_windows.h"

#include <atomic>

namespace {

std::atomic<CashierWindows*> g_cashierWindows{nullptr};

} // namespace

void set_cashier_windows(CashierWindows* windows) {
    g_cashierWindows.store(windows);
}

CashierWindows* cashier_windows() {
    return g_cashierWindows.load();
}
