/*
 * Each function builds one dialog on the stack, hands it its input, if any, and runs it through a
 * shared helper that blocks until the dialog ends. The dialog is destroyed when the function
 * returns, so the code is all that the caller gets.
 */
#include "dialogs/after_sale_windows.h"

#include "dialogs/dlg_error.h"
#include "dialogs/dlg_invoice_outcome.h"
#include "dialogs/dlg_invoice_request.h"
#include "dialogs/dlg_membership_query.h"
#include "dialogs/dlg_refund_confirm.h"
#include "gateway/gateway.h"
#include "service/service.h"

namespace {

int run_modal(CDialog& dialog, const char* which) {
    const int code = dialog.DoModal();
    // Only kDialogFailed is translated; other end codes reach the caller unchanged.
    if (code == kDialogFailed) {
        write_log(std::string(which) + " not shown (" + dialog.last_error() + ")", kLogError);
        return kWindowFailed;
    }
    return code;
}

} // namespace

int run_refund_confirm_window() {
    CDlgRefundConfirm confirm(nullptr);
    return run_modal(confirm, "refund confirmation");
}

int run_refund_result_window() {
    CDlgError result(nullptr);
    return run_modal(result, "refund result");
}

int run_invoice_request_window(const std::string& amount_fen) {
    CDlgInvoiceRequest request(nullptr);
    // Must come before run_modal, which returns only once the dialog has ended.
    request.set_amount(amount_fen);
    return run_modal(request, "invoice request");
}

int run_invoice_refusal_window(const std::string& reason) {
    CDlgInvoiceRequestFail refusal(nullptr);
    refusal.set_reason(CString(reason));
    return run_modal(refusal, "invoice refusal");
}

int run_membership_query_window(unsigned char points_mode) {
    CDlgMembershipQuery query(nullptr, points_mode);
    return run_modal(query, "member query");
}
