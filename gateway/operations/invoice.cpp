// trans_invoice_check and trans_invoice_apply: the electronic invoice of a paid order.

#include <json/value.h>

#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/logger.h"
#include "gateway/records/host_answers.h"
#include "gateway/records/invoice.h"
#include "gateway/reply_table.h"
#include "platform/platform.h"

// The methods below do not touch these four records by name; they see them only when a caller
// passes them in. The host records written further down are separate objects.
InvoiceCheckRequest g_invoiceCheckReq;
InvoiceCheckReply g_invoiceCheckResp;
InvoiceApplyRequest g_invoiceApplyReq;
InvoiceApplyReply g_invoiceApplyResp;

namespace {

// Both operations log the check's parse-failure text; their MAC labels differ, a blank
// here and an underscore in the application's.
const OperationTexts& invoice_check_texts() {
    static const std::string parse_failure = gbk_text("电子发票检查回复数据解析失败");
    static const std::string mismatch = gbk_text("查询接口本地验签失败");
    // The server path and the log labels differ: the request goes to "/invoice_check" but is
    // logged as trans_invoice_check, the name to search a log for.
    static const OperationTexts texts{"/invoice_check", "Send trans_invoice_check request:",
                                      "Get trans_invoice_check response:",
                                      parse_failure.c_str(),
                                      mismatch.c_str(),
                                      kLogSignContentBuild,
                                      kLogToBeVerify,
                                      kLogLocalSign};
    return texts;
}

const OperationTexts& invoice_apply_texts() {
    static const std::string parse_failure = gbk_text("电子发票检查回复数据解析失败");
    static const std::string mismatch = gbk_text("查询接口本地验签失败");
    // Here the path shares even less with the label: "/invoice_req" is logged as
    // trans_invoice_apply. Because the parse-failure text is the same as the check's, only the
    // request and response labels tell the two operations apart in such a case.
    static const OperationTexts texts{"/invoice_req", "Send trans_invoice_apply request:",
                                      "Get trans_invoice_apply response:",
                                      parse_failure.c_str(),
                                      mismatch.c_str(),
                                      kLogSignContentBuild,
                                      kLogToBeVerify,
                                      kLogLocalSignJoined};
    return texts;
}

using CheckRow = ReplyRow<InvoiceCheckReply, InvoiceCheckResp>;
// Each row ties a JSON member to a field of the caller's record, a field of the host record and a
// rule for the check. For a reply with "ordId" "A1", an empty "reqFlag" and no "signType", the
// check takes the first two, the empty one included, and leaves the third out.
const std::vector<CheckRow> kInvoiceCheckRows = {
    {"resultCode", &InvoiceCheckReply::result_code, &InvoiceCheckResp::resultCode,
     Checked::kByEnvelope},
    {"resultDesc", &InvoiceCheckReply::result_desc, &InvoiceCheckResp::resultDesc,
     Checked::kByEnvelope},
    {"ordId", &InvoiceCheckReply::ord_id, &InvoiceCheckResp::ordId, Checked::kAlways},
    {"reqFlag", &InvoiceCheckReply::req_flag, &InvoiceCheckResp::reqFlag, Checked::kAlways},
    {"signType", nullptr, nullptr, Checked::kWhenNotEmpty},
};

using ApplyRow = ReplyRow<InvoiceApplyReply, InvoiceApplyResp>;
// "returnInfo" is the one member here beyond the outcome, and it enters the check even when it is
// empty.
const std::vector<ApplyRow> kInvoiceApplyRows = {
    {"returnInfo", &InvoiceApplyReply::return_info, &InvoiceApplyResp::returnInfo,
     Checked::kAlways},
    {"resultCode", &InvoiceApplyReply::result_code, &InvoiceApplyResp::resultCode,
     Checked::kByEnvelope},
    {"resultDesc", &InvoiceApplyReply::result_desc, &InvoiceApplyResp::resultDesc,
     Checked::kByEnvelope},
    {"signType", nullptr, nullptr, Checked::kWhenNotEmpty},
};

} // namespace

// Fills two records from one answer, the caller's and the host's, and touches neither until the
// exchange has succeeded. The caller must pass a valid reply pointer even if only the host record
// is of interest.
int GatewayClient::trans_invoice_check(InvoiceCheckRequest request, InvoiceCheckReply* reply) {
    Json::Value body(Json::objectValue);
    envelope_add_client_members(body, *this, kToken);
    body["merId"] = request.mer_id;
    body["merDepId"] = request.mer_dep_id;
    body["merTermId"] = request.mer_term_id;
    body["merOrdDate"] = request.mer_ord_date;
    body["merOrdId"] = request.mer_ord_id;
    // Assigned without a test for emptiness, so the member is present in every request, while
    // "addiInfo" below appears only when it has text.
    body["ordPayType"] = request.ord_pay_type;
    body["accId"] = request.acc_id;
    body["ordAmt"] = request.ord_amt;
    envelope_add_client_members(body, *this, kSignType | kVersionId);
    if (!request.addi_info.empty()) {
        body["addiInfo"] = request.addi_info;
    }
    envelope_set_detail(body, *this, "ordDetail", request.ord_detail);

    ReplyLocals locals;
    static const std::vector<CheckMember> check_members = check_members_of(kInvoiceCheckRows);
    if (!envelope_exchange(*this, invoice_check_texts(), body, check_members, locals)) {
        return 0;
    }
    store_whole_reply(kInvoiceCheckRows, locals, *reply, g_hostInvoiceCheckResp);
    return 1;
}

// Identifies the order by "ordId" alone, without merchant, terminal or amount. The reply of
// trans_invoice_check has a field for that id, but nothing here carries it over: the caller has to
// put it into the request.
int GatewayClient::trans_invoice_apply(InvoiceApplyRequest request, InvoiceApplyReply* reply) {
    Json::Value body(Json::objectValue);
    envelope_add_client_members(body, *this, kToken);
    body["ordId"] = request.ord_id;
    body["mobile"] = request.mobile;
    envelope_add_client_members(body, *this, kSignType | kVersionId);

    ReplyLocals locals;
    static const std::vector<CheckMember> check_members = check_members_of(kInvoiceApplyRows);
    if (!envelope_exchange(*this, invoice_apply_texts(), body, check_members, locals)) {
        return 0;
    }
    // Both targets are filled from the same table in one call, so they agree on each member that
    // has a field in both.
    store_whole_reply(kInvoiceApplyRows, locals, *reply, g_hostInvoiceApplyResp);
    return 1;
}
