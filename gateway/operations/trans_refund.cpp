// trans_refund: gives back all or part of a paid order's amount.

#include <json/value.h>

#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/records/host_answers.h"
#include "gateway/records/refund.h"
#include "gateway/reply_table.h"
#include "platform/platform.h"

// Sends one refund request and spreads the accepted answer over two records, the caller's and
// g_hostRefundResp. The body names two orders, the paid one and the refund with its own merchant
// date and number, while the reply rows carry the refund's identity, state and amount. The row
// table decides which members are checked and where each is stored.
RefundRequest g_refundReq;
RefundReply g_refundResp;

namespace {

// The parse-failure text is the revoke operation's: the two share it.
const OperationTexts& refund_texts() {
    static const std::string parse_failure = gbk_text("撤销订单回复数据解析失败");
    static const std::string mismatch = gbk_text("查询接口本地验签失败");
    // The texts are handed over as pointers into the two strings, so those are static too and must
    // be declared before this line. The conversion runs once, on the first call.
    static const OperationTexts texts{"/trans_refund", "Send trans_refund request:",
                                      "Get trans_refund response:", parse_failure.c_str(),
                                      mismatch.c_str()};
    return texts;
}

using Row = ReplyRow<RefundReply, RefundResp>;
// Each row ties a reply member to its field in both records; a new reply member needs a row here
// to be checked or stored.
const std::vector<Row> kRefundRows = {
    {"resultCode", &RefundReply::result_code, &RefundResp::resultCode, Checked::kByEnvelope},
    {"resultDesc", &RefundReply::result_desc, &RefundResp::resultDesc, Checked::kByEnvelope},
    {"merId", &RefundReply::mer_id, &RefundResp::merId, Checked::kWhenNotEmpty},
    {"merDepId", &RefundReply::mer_dep_id, &RefundResp::merDepId, Checked::kWhenNotEmpty},
    {"merTermId", &RefundReply::mer_term_id, &RefundResp::merTermId, Checked::kWhenNotEmpty},
    {"refundMerOrdId", &RefundReply::refund_mer_ord_id, &RefundResp::refundMerOrdId,
     Checked::kWhenNotEmpty},
    {"refundMerOrdDate", &RefundReply::refund_mer_ord_date, &RefundResp::refundMerOrdDate,
     Checked::kWhenNotEmpty},
    {"refundOrdSeq", &RefundReply::refund_ord_seq, &RefundResp::refundOrdSeq,
     Checked::kWhenNotEmpty},
    {"refundOrdDate", &RefundReply::refund_ord_date, &RefundResp::refundOrdDate,
     Checked::kWhenNotEmpty},
    {"refundOrdStat", &RefundReply::refund_ord_stat, &RefundResp::refundOrdStat,
     Checked::kWhenNotEmpty},
    {"refundAmt", &RefundReply::refund_amt, &RefundResp::refundAmt, Checked::kWhenNotEmpty},
    {"signType", nullptr, nullptr, Checked::kWhenNotEmpty},
};

} // namespace

// Returns 0 when the exchange fails, with neither record written here, and 1 once a reply is
// stored. The result code is not tested, so a caller must read it to learn whether the refund was
// accepted. The reply pointer must not be null.
int GatewayClient::trans_refund(RefundRequest request, RefundReply* reply) {
    Json::Value body(Json::objectValue);
    envelope_add_client_members(body, *this, kToken);
    body["ordDate"] = request.ord_date;
    body["ordSeq"] = request.ord_seq;
    // Both amounts go out as given: ordAmt belongs to the paid order, refundAmt further down is
    // the part to give back.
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
    static const std::vector<CheckMember> check_members = check_members_of(kRefundRows);
    if (!envelope_exchange(*this, refund_texts(), body, check_members, locals)) {
        return 0;
    }
    store_whole_reply(kRefundRows, locals, *reply, g_hostRefundResp);
    return 1;
}
