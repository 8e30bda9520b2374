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
// The result of the last worker's user_login (1 a reply was received and accepted, 0 not);
// written before g_loginDone is set, read only after it was seen at 1.
extern std::atomic<int> g_loginResult;

// The sign-in worker's thread procedure (its parameter is unused): logs "enter
// user_login_func", runs user_login on g_gatewayClient with a copy of g_loginReq into
// g_loginResp, keeps its result in g_loginResult, sets g_loginDone to 1 and returns 0.
unsigned user_login_func(void* parameter);

// The wait dialog's test at each of its ticks: false while the worker runs; once it is done,
// true, after setting g_loginDone back to 0 when the sign-in did not answer "0000".
bool sign_in_wait_over();
