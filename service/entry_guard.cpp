#include "service/entry_guard.h"

#include <atomic>
#include <string>

#include "gateway/gateway.h"
#include "service/cashier_windows.h"
#include "service/softpos_interface.h"

namespace {

std::atomic<int> g_entriesRunning{0};
std::atomic<int> g_callbacksRunning{0};
thread_local int t_entriesRunning = 0;
thread_local bool t_dispatchAllowed = false;

// Why entry may not run now; null when it may.
const char* refusal() {
    if (g_callbacksRunning.load() > 0) {
        return "called from inside an answer callback";
    }
    if (CashierWindows* windows = cashier_windows(); windows && !windows->on_ui_thread()) {
        return "called from another thread than the one that runs the library's windows";
    }
    // Entries end the open modeless dialog first; while it waits in a box of its own, the
    // entry came from a host's timer inside that box's loop.
    if (g_softposInterface.channel_dialog_busy()) {
        return "called while the open cashier dialog waits in a window of its own";
    }
    if (g_entriesRunning.load() > 0) {
        if (t_entriesRunning == 0) {
            return "called from another thread while an operation runs";
        }
        if (!t_dispatchAllowed) {
            return "called while an operation runs";
        }
    }
    return nullptr;
}

} // namespace

EntryScope::EntryScope(const char* entry) {
    if (const char* why = refusal()) {
        write_log(std::string(entry) + " " + why + ": ignored", kLogError);
        return;
    }
    // The permission is used up by the entry it admits, so a further call nested inside that one
    // is refused.
    t_dispatchAllowed = false;
    admitted_ = true;
    ++t_entriesRunning;
    ++g_entriesRunning;
}

EntryScope::~EntryScope() {
    if (!admitted_) {
        return;
    }
    --t_entriesRunning;
    --g_entriesRunning;
    t_dispatchAllowed = false;
}

void EntryScope::allow_dispatched_entry() {
    if (admitted_) {
        t_dispatchAllowed = true;
    }
}

CallbackScope::CallbackScope() {
    ++g_callbacksRunning;
}

CallbackScope::~CallbackScope() {
    --g_callbacksRunning;
}
