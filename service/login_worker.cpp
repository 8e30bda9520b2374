#include "service/login_worker.h"

#include "gateway/gateway.h"

std::atomic<int> g_loginDone{0};

unsigned user_login_func(void* /*parameter*/) {
    write_log("enter user_login_func", kLogDebug);
    // Everything the caller needs is in g_loginResp, the client's keys and g_gateList.
    g_gatewayClient.user_login(g_loginReq, &g_loginResp);
    g_loginDone.store(1, std::memory_order_release);
    return 0;
}
