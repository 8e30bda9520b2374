// trans_revoke: cancels a paid order at the gateway server.

#include <json/value.h>

#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/records/host_answers.h"
#include "gateway/records/revoke.h"
#include "platform/platform.h"

RevokeRequest g_revokeReq;
RevokeReply g_revokeResp;

namespace {

const OperationTexts& revoke_texts() {
    static const std::string parse_failure = gbk_text("撤销订单回复数据解析失败");
    static const std::string mismatch = gbk_text("查询接口本地验签失败");
    static const OperationTexts texts{"/trans_revoke", "Send trans_revoke request:",
                                      "Get trans_revoke response:", parse_failure.c_str(),
                                      mismatch.c_str()};
    return texts;
}

const std::vector<CheckMember> kRevokeCheckMembers = {
    {"merId", false},      {"merDepId", false}, {"merTermId", false},
    {"merOrdDate", false}, {"merOrdId", false}, {"ordStat", false},
    {"ordDate", false},    {"ordSeq", false},   {"signType", false},
};

} // namespace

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
    envelope_add_client_members(body, *this, kVersionId | kSignType);

    ReplyLocals locals;
    if (!envelope_exchange(*this, revoke_texts(), body, kRevokeCheckMembers, locals)) {
        return 0;
    }

    // The whole reply, whatever its result code: a member it lacks empties its field.
    reply->result_code = locals.get("resultCode");
    reply->result_desc = locals.get("resultDesc");
    reply->mer_id = locals.get("merId");
    reply->mer_dep_id = locals.get("merDepId");
    reply->mer_term_id = locals.get("merTermId");
    reply->mer_ord_date = locals.get("merOrdDate");
    reply->mer_ord_id = locals.get("merOrdId");
    reply->ord_stat = locals.get("ordStat");
    reply->ord_date = locals.get("ordDate");
    reply->ord_seq = locals.get("ordSeq");

    RevokeResp& host = g_hostRevokeResp;
    host.resultCode = locals.get("resultCode");
    host.resultDesc = locals.get("resultDesc");
    host.merId = locals.get("merId");
    host.merDepId = locals.get("merDepId");
    host.merTermId = locals.get("merTermId");
    host.merOrdDate = locals.get("merOrdDate");
    host.merOrdId = locals.get("merOrdId");
    host.ordStat = locals.get("ordStat");
    host.ordDate = locals.get("ordDate");
    host.ordSeq = locals.get("ordSeq");
    return 1;
}
