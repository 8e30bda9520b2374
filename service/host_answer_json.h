#pragma once
// The JSON answers to the host, built from the host answer records, and the payment result
// file that goes with the pay answer.
//
// Each builder reads its record and replaces out with the answer: Base64, without line
// breaks, of the UTF-8 form of the record's styled JSON object ("resultCode" always, the
// other members only when not empty; RevokeResp and RefundResp always carry "resultDesc").
// Callers pass an empty out; it stays as it was when the answer cannot be encoded. Each
// builder logs the styled text. Host thread only.

#include <string>

// The PayResp answer (14 of the record's 23 texts); also rewrites the payment result file.
void g_vemtoraPayRespToJson(std::string& out);
void pay_onsite_resp_to_json(std::string& out);
void revoke_resp_to_json(std::string& out);
void refund_resp_to_json(std::string& out);
// The add-value answer, from InvoiceApplyResp ("resultReturnInfo" carries returnInfo).
void invoice_apply_resp_to_json(std::string& out);

// exe_dir()/temp/payresp.txt: the host program's folder, not the library's.
std::string payment_result_file_path();
// Replaces the payment result file with styled_text (local code page) in text mode (CR LF):
// written whole beside it and renamed over it; on any failure no file is left, never an
// old or half-written one. Failures are silent.
void write_payment_result_file(const std::string& styled_text);
