#pragma once
// The windows of revoke, refund and add value as the service's CashierWindows runs them:
// each modal without parent, returning its end code, or kWindowFailed (logged with the
// reason) when it could not be shown.

#include <string>

int run_refund_confirm_window();
int run_refund_result_window();
int run_invoice_request_window(const std::string& amount_fen);
int run_invoice_refusal_window(const std::string& reason);
int run_membership_query_window(unsigned char points_mode);
