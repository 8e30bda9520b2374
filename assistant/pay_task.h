#pragma once
// One payment run: the pay request of the payment library, VemtoraConsole started with it as
// its one argument, and the wait for its end on a worker thread.

#include <atomic>
#include <ctime>
#include <string>
#include <thread>

#include "platform/platform.h"

class CDlgWaitPay;

// WM_USER + 1000: the worker's word to the payment dialog; first parameter 0, second the
// console's exit code (kConsoleNotStarted when it could not be started).
constexpr unsigned WM_PAY_FINISHED = 0x0400 + 1000;
constexpr long kConsoleNotStarted = -1;
// Each wait on the console lasts at most this long; a cancel is noticed between waits.
constexpr unsigned kPayWaitMs = 250;

// What the worker gets; written before it starts but for mer_ord_id, which the worker
// writes and the dialog reads only after WM_PAY_FINISHED was handled.
struct PayTask {
    CDlgWaitPay* dialog = nullptr;
    CString amount; // fen, "%d"
    CString remark; // GBK
    CString mer_ord_id;
    CString mer_id;
    CString mer_dep_id;
    std::thread thread;
    std::atomic<bool> cancel{false};
    std::string console_path; // the program folder's VemtoraConsole
    int console_pid = -1;     // once started
};

// The pay request's styled JSON text in the local code page (every member a string;
// "ordDetail" a string holding one order line).
std::string build_pay_request(const CString& amount, const CString& remark, const CString& mer_id,
                              const CString& mer_dep_id, const std::string& mer_ord_id,
                              const std::string& mer_ord_date);
// That text in UTF-8, as Base64 in one line: the console's argument.
std::string pay_request_argument(const std::string& styled_request);

// The worker: builds the request, starts the console (no shell: the argument goes as it
// is), waits for it in waits of at most kPayWaitMs looking at the cancel flag between them,
// and posts WM_PAY_FINISHED to the dialog unless cancelled. A console left running after a
// cancel is reaped when it ends. Returns 0.
int pay_worker(PayTask* task);
