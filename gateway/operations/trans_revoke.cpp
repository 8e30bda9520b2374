// trans_revoke: cancels a paid order at the gateway server.

#include <json/value.h>

#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/records/host_answers.h"
#include "gateway/records/revoke.h"
#include "gateway/reply_table.h"
#include "platform/platform.h"

// Asks for a paid order to be cancelled and files the accepted answer in the caller's record and
// in g_hostRevokeResp. Request fields and client members are gathered in one JSON body, which must
// be complete before envelope_exchange takes it. The row table then steers both the reply check
// and the copying.
RevokeRequest g_revokeReq;
RevokeReply g_revokeResp;

namespace {

const OperationTexts& revoke_texts() {
    static const std::string parse_failure = gbk_text("撤销订单回复数据解析失败");
    static const std::string mismatch = gbk_text("查询接口本地验签失败");
    // Holds pointers into the two static strings above, which therefore have to be built first and
    // live as long.
    static const OperationTexts texts{"/trans_revoke", "Send trans_revoke request:",
                                      "Get trans_revoke response:", parse_failure.c_str(),
                                      mismatch.c_str()};
    return texts;
}

using Row = ReplyRow<RevokeReply, RevokeResp>;
// The rows bring back the order's identity and state but no amount, so neither record gets one
// from this reply.
const std::vector<Row> kRevokeRows = {
    {"resultCode", &RevokeReply::result_code, &RevokeResp::resultCode, Checked::kByEnvelope},
    {"resultDesc", &RevokeReply::result_desc, &RevokeResp::resultDesc, Checked::kByEnvelope},
    {"merId", &RevokeReply::mer_id, &RevokeResp::merId, Checked::kWhenNotEmpty},
    {"merDepId", &RevokeReply::mer_dep_id, &RevokeResp::merDepId, Checked::kWhenNotEmpty},
    {"merTermId", &RevokeReply::mer_term_id, &RevokeResp::merTermId, Checked::kWhenNotEmpty},
    {"merOrdDate", &RevokeReply::mer_ord_date, &RevokeResp::merOrdDate, Checked::kWhenNotEmpty},
    {"merOrdId", &RevokeReply::mer_ord_id, &RevokeResp::merOrdId, Checked::kWhenNotEmpty},
    {"ordStat", &RevokeReply::ord_stat, &RevokeResp::ordStat, Checked::kWhenNotEmpty},
    {"ordDate", &RevokeReply::ord_date, &RevokeResp::ordDate, Checked::kWhenNotEmpty},
    {"ordSeq", &RevokeReply::ord_seq, &RevokeResp::ordSeq, Checked::kWhenNotEmpty},
    {"signType", nullptr, nullptr, Checked::kWhenNotEmpty},
};

} // namespace

// The reply pointer must not be null. A return of 1 means only that a reply was accepted and
// stored; whether the order is cancelled has to be read from the result code and "ordStat".
int GatewayClient::trans_revoke(RevokeRequest request, RevokeReply* reply) {
    Json::Value body(Json::objectValue);
    body["merOrdDate"] = request.mer_ord_date;
    body["merTermId"] = request.mer_term_id;
    body["merId"] = request.mer_id;
    envelope_add_client_members(body, *this, kToken);
    body["merDepId"] = request.mer_dep_id;
    body["merOrdId"] = request.mer_ord_id;
    body["ordDate"] = request.ord_date;
    body["ordSeq"] = request.ord_seq;
    body["ordAmt"] = request.ord_amt;
    // Adding client members in two calls is harmless: JsonCpp keeps object members sorted by name,
    // so insertion order does not show in the text.
    envelope_add_client_members(body, *this, kVersionId | kSignType);

    ReplyLocals locals;
    // Derived from the rows once, on the first call, and reused by later ones.
    static const std::vector<CheckMember> check_members = check_members_of(kRevokeRows);
    if (!envelope_exchange(*this, revoke_texts(), body, check_members, locals)) {
        return 0;
    }
    store_whole_reply(kRevokeRows, locals, *reply, g_hostRevokeResp);
    return 1;
}
