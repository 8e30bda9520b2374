// trans_refund: gives back all or part of a paid order's amount.

#include <json/value.h>

#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/records/host_answers.h"
#include "gateway/records/refund.h"
#include "platform/platform.h"

RefundRequest g_refundReq;
RefundReply g_refundResp;

namespace {

// The parse-failure text is the revoke operation's: the two share it.
const OperationTexts& refund_texts() {
    static const std::string parse_failure = gbk_text("撤销订单回复数据解析失败");
    static const std::string mismatch = gbk_text("查询接口本地验签失败");
    static const OperationTexts texts{"/trans_refund", "Send trans_refund request:",
                                      "Get trans_refund response:", parse_failure.c_str(),
                                      mismatch.c_str()};
    return texts;
}

const std::vector<CheckMember> kRefundCheckMembers = {
    {"merId", false},          {"merDepId", false},         {"merTermId", false},
    {"refundMerOrdId", false}, {"refundMerOrdDate", false}, {"refundOrdSeq", false},
    {"refundOrdDate", false},  {"refundOrdStat", false},    {"refundAmt", false},
    {"signType", false},
};

} // namespace

int GatewayClient::trans_refund(RefundRequest request, RefundReply* reply) {
    Json::Value body(Json::objectValue);
    envelope_add_client_members(body, *this, kToken);
    body["ordDate"] = request.ord_date;
    body["ordSeq"] = request.ord_seq;
    body["ordAmt"] = request.ord_amt;
    body["merId"] = request.mer_id;
    body["merDepId"] = request.mer_dep_id;
    body["merTermId"] = request.mer_term_id;
    body["merOrdDate"] = request.mer_ord_date;
    body["merOrdId"] = request.mer_ord_id;
    body["refundMerOrdDate"] = request.refund_mer_ord_date;
    body["refundMerOrdId"] = request.refund_mer_ord_id;
    body["refundAmt"] = request.refund_amt;
    envelope_add_client_members(body, *this, kVersionId | kSignType);
    // Encrypted with sign type "YES", an empty text too. "reserved" is never sent.
    envelope_set_detail(body, *this, "refundOrdDetail", request.refund_ord_detail);

    ReplyLocals locals;
    if (!envelope_exchange(*this, refund_texts(), body, kRefundCheckMembers, locals)) {
        return 0;
    }

    // The whole reply, whatever its result code: a member it lacks empties its field.
    reply->result_code = locals.get("resultCode");
    reply->result_desc = locals.get("resultDesc");
    reply->mer_id = locals.get("merId");
    reply->mer_dep_id = locals.get("merDepId");
    reply->mer_term_id = locals.get("merTermId");
    reply->refund_mer_ord_id = locals.get("refundMerOrdId");
    reply->refund_mer_ord_date = locals.get("refundMerOrdDate");
    reply->refund_ord_seq = locals.get("refundOrdSeq");
    reply->refund_ord_date = locals.get("refundOrdDate");
    reply->refund_ord_stat = locals.get("refundOrdStat");
    reply->refund_amt = locals.get("refundAmt");

    RefundResp& host = g_hostRefundResp;
    host.resultCode = locals.get("resultCode");
    host.resultDesc = locals.get("resultDesc");
    host.merId = locals.get("merId");
    host.merDepId = locals.get("merDepId");
    host.merTermId = locals.get("merTermId");
    host.refundMerOrdId = locals.get("refundMerOrdId");
    host.refundMerOrdDate = locals.get("refundMerOrdDate");
    host.refundOrdSeq = locals.get("refundOrdSeq");
    host.refundOrdDate = locals.get("refundOrdDate");
    host.refundOrdStat = locals.get("refundOrdStat");
    host.refundAmt = locals.get("refundAmt");
    return 1;
}
