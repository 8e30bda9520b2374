/*
 * Runs the sign-in on a worker thread and lets the waiting side poll one atomic flag for its end.
 */
#include "service/login_worker.h"

#include "gateway/gateway.h"

std::atomic<int> g_loginDone{0};
std::atomic<int> g_loginResult{0};

unsigned user_login_func(void* /*parameter*/) {
    write_log("enter user_login_func", kLogDebug);
    // Everything the caller needs is in g_loginResp, the client's keys and g_gateList.
    g_loginResult.store(g_gatewayClient.user_login(g_loginReq, &g_loginResp),
                        std::memory_order_relaxed);
    g_loginDone.store(1, std::memory_order_release);
    return 0;
}

bool sign_in_wait_over() {
    if (g_loginDone.load(std::memory_order_acquire) != 1) {
        return false;
    }
    if (g_loginResp.result_code != "0000") {
        // With the flag cleared, another call would return false again, so the wait must end at
        // the first true.
        g_loginDone.store(0, std::memory_order_relaxed);
    }
    return true;
}
