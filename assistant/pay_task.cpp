/*
 * Takes one payment from the dialog's task to its result on a worker thread. pay_worker draws an
 * order id, has build_pay_request make the JSON text and pay_request_argument encode it, starts
 * the console with that argument and polls until it ends. PayTask is shared with the dialog:
 * amount, remark, ids and path come in through it, the order id and pid go out. The result travels
 * back as a posted WM_PAY_FINISHED; a cancel seen while polling ends the worker without that
 * message.
 */
#include "assistant/pay_task.h"

#include <json/value.h>

#include "assistant/dlg_wait_pay.h"
#include "assistant/random_digits.h"
#include "gateway/gateway.h"

namespace {

// strftime returns 0 when the text and its terminator do not fit in 32 bytes, so a format that is
// too long gives an empty string, not a cut one.
std::string local_time_text(std::time_t at, const char* format) {
    std::tm local{};
    localtime_r(&at, &local);
    char buffer[32];
    size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

void log_info(const char* utf8) {
    write_log(gbk_text(utf8), kLogAssistInfo);
}

} // namespace

std::string build_pay_request(const CString& amount, const CString& remark, const CString& mer_id,
                              const CString& mer_dep_id, const std::string& mer_ord_id,
                              const std::string& mer_ord_date) {
    Json::Value request(Json::objectValue);
    request["operationCode"] = "00";
    request["merId"] = mer_id.str();
    request["merDepId"] = mer_dep_id.str();
    request["merTermId"] = "0001";
    request["merOrdId"] = mer_ord_id;
    request["merOrdDate"] = mer_ord_date;
    request["ordAmt"] = amount.str();
    request["addiInfo"] = remark.str();
    request["deviceId"] = "01";
    // The inner JSON is spliced by hand, so amount must be plain digits: a quote or backslash in
    // it would break the order line.
    request["ordDetail"] = "[{\"unit\":\"-\",\"itemName\":\"-\",\"price\":\"" + amount.str() +
                           "\",\"desc\":\"-\",\"std\":\"-\",\"itemType\":\"-\",\"quantity\":\"1\","
                           "\"itemId\":\"-\"}]";
    return json_styled_write(request);
}

std::string pay_request_argument(const std::string& styled_request) {
    return base64_encode(platform::gbk_to_utf8_text(styled_request), false);
}

int pay_worker(PayTask* task) {
    CString amount = task->amount;
    CString remark = task->remark;
    // One clock reading serves both the date and the order id, so they cannot fall on different
    // days around midnight: 2026-12-21 09:30:05 gives "20261221" and an id starting with
    // "P20261221093005".
    std::time_t now = std::time(nullptr);
    std::string date = local_time_text(now, "%Y%m%d");
    std::string order_id = new_merchant_order_id(now);
    task->mer_ord_id = CString(order_id);
    std::string request =
        build_pay_request(amount, remark, task->mer_id, task->mer_dep_id, order_id, date);
    std::string argument = pay_request_argument(request);

    write_log("", kLogAssistInfo);
    write_log("################################", kLogAssistInfo);
    log_info("从助手启动VemtoraConsole.exe");
    write_log("################################", kLogAssistInfo);
    write_log("", kLogAssistInfo);

    platform::ChildProcess console;
    if (!console.start(task->console_path, {argument})) {
        log_info("启动VemtoraConsole.exe失败");
        // the dialog shows the failure instead of waiting for ever
        task->dialog->PostMessage(WM_PAY_FINISHED, 0, kConsoleNotStarted);
        return 0;
    }
    task->console_pid = console.pid();
    int exit_code = -1;
    while (console.wait_running(kPayWaitMs, exit_code)) {
        if (task->cancel.load()) {
            log_info("VemtoraConsole.exe被强制退出");
            write_log("VemtoraConsole.exe pid " + std::to_string(console.pid()) +
                          " runs on unobserved; it is reaped when it ends",
                      kLogAssistInfo);
            return 0; // console's owner reaps it in the background
        }
    }
    task->dialog->PostMessage(WM_PAY_FINISHED, 0, exit_code);
    return 0;
}
