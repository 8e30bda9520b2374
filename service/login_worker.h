#pragma once
// The sign-in worker and its hand-over to the caller's thread.
//
// The worker writes g_loginResp, the gateway client's keys, g_gateList and the logo files,
// and only then sets g_loginDone to 1 (release). The caller's thread clears the flag before
// it starts a worker and reads none of those records before it has seen the flag at 1
// (acquire); the flag is the only thing both threads touch while the worker runs.

#include <atomic>

// 0 at load; 1 once the worker's user_login has returned.
extern std::atomic<int> g_loginDone;

// The sign-in worker's thread procedure (its parameter is unused): logs "enter
// user_login_func", runs user_login on g_gatewayClient with a copy of g_loginReq into
// g_loginResp, ignores its result, sets g_loginDone to 1 and returns 0.
unsigned user_login_func(void* parameter);
