// pay: posts the running order with the chosen gateway and account code to "/pay".

#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/records/host_answers.h"
#include "gateway/records/pay.h"
#include "platform/platform.h"

PayReply g_payResp;

namespace {

const OperationTexts& pay_texts() {
    static const std::string parse_failure = gbk_text("支付数据解析失败");
    static const std::string mismatch = gbk_text("支付接口本地验签失败");
    static const OperationTexts texts{
        "/pay", "Send pay request:", "Get pay response:", parse_failure.c_str(), mismatch.c_str()};
    return texts;
}

// "params", "payDate", "paySeq" and the offers are not covered by the server's MAC.
const std::vector<CheckMember> kPayCheckMembers = {
    {"payResultCode", false}, {"ordSeq", false},   {"ordDate", false},   {"chnlSeq", false},
    {"payResultDesc", false}, {"ordStat", false},  {"merId", false},     {"merOrdId", false},
    {"signType", false},      {"merDepId", false}, {"merTermId", false}, {"chnlDate", false},
    {"merOrdDate", false},    {"addiInfo", false}, {"ordAmt", false},    {"userId", false},
};

// The order's gateway fields mean something only next to a payment state: without a
// "payResultCode" string they are neither read nor checked.
void drop_members_without_pay_state(ReplyLocals& reply) {
    if (reply.json()["payResultCode"].isString()) {
        return;
    }
    Json::Value gated = reply.json();
    for (const char* name : {"ordSeq", "ordDate", "chnlSeq", "ordStat", "chnlDate"}) {
        gated.removeMember(name);
    }
    reply.set_json(std::move(gated));
}

void store_all(const ReplyLocals& r, PayReply& reply) {
    reply.result_code = r.get("resultCode");
    reply.result_desc = r.get("resultDesc");
    reply.pay_result_code = r.get("payResultCode");
    reply.pay_result_desc = r.get("payResultDesc");
    reply.mer_id = r.get("merId");
    reply.mer_ord_id = r.get("merOrdId");
    reply.ord_date = r.get("ordDate");
    reply.ord_seq = r.get("ordSeq");
    reply.chnl_seq = r.get("chnlSeq");
    reply.ord_stat = r.get("ordStat");
    reply.mer_dep_id = r.get("merDepId");
    reply.mer_term_id = r.get("merTermId");
    reply.mer_ord_date = r.get("merOrdDate");
    reply.chnl_date = r.get("chnlDate");
    reply.addi_info = r.get("addiInfo");
    reply.ord_amt = r.get("ordAmt");
    reply.pay_date = r.get("payDate");
    reply.pay_seq = r.get("paySeq");
    reply.params = r.get("params");
    reply.mbr_has_open = r.get("mbrHasOpen");
    reply.add_bonus = r.get("addBonus");
    reply.bonus = r.get("bonus");
    reply.invoice_has_open = r.get("invoiceHasOpen");
    reply.invoice_amt = r.get("invoiceAmt");
}

// Every field but "payResultCode", which the host record has no place for.
void store_host_all(const ReplyLocals& r, PayResp& host) {
    host.resultCode = r.get("resultCode");
    host.resultDesc = r.get("resultDesc");
    host.merId = r.get("merId");
    host.merDepId = r.get("merDepId");
    host.merTermId = r.get("merTermId");
    host.merOrdDate = r.get("merOrdDate");
    host.merOrdId = r.get("merOrdId");
    host.ordStat = r.get("ordStat");
    host.payResultDesc = r.get("payResultDesc");
    host.ordDate = r.get("ordDate");
    host.ordSeq = r.get("ordSeq");
    host.chnlDate = r.get("chnlDate");
    host.chnlSeq = r.get("chnlSeq");
    host.addiInfo = r.get("addiInfo");
    host.ordAmt = r.get("ordAmt");
    host.params = r.get("params");
    host.payDate = r.get("payDate");
    host.paySeq = r.get("paySeq");
    host.mbrHasOpen = r.get("mbrHasOpen");
    host.addBonus = r.get("addBonus");
    host.bonus = r.get("bonus");
    host.invoiceHasOpen = r.get("invoiceHasOpen");
    host.invoiceAmt = r.get("invoiceAmt");
}

} // namespace

int GatewayClient::pay(PayRequest request, PayReply* reply) {
    Json::Value body(Json::objectValue);
    body["merTermId"] = request.mer_term_id;
    body["gateId"] = request.gate_id;
    body["merId"] = request.mer_id;
    envelope_add_client_members(body, *this, kToken);
    body["merDepId"] = request.mer_dep_id;
    body["ordAmt"] = request.ord_amt;
    body["merOrdId"] = request.mer_ord_id;
    body["merOrdDate"] = request.mer_ord_date;
    body["accId"] = request.acc_id;
    envelope_add_client_members(body, *this, kVersionId | kSignType);
    if (!request.user_id.empty()) {
        body["userId"] = request.user_id;
    }
    if (!request.addi_info.empty()) {
        body["addiInfo"] = request.addi_info;
    }
    envelope_set_password(body, *this, request.pay_pwd);
    envelope_set_detail(body, *this, "ordDetail", request.ord_detail);

    const OperationTexts& texts = pay_texts();
    ReplyLocals locals;
    if (!envelope_receive(*this, texts, body, locals)) {
        return 0;
    }
    drop_members_without_pay_state(locals);
    if (!envelope_check(*this, texts, locals, kPayCheckMembers)) {
        return 0;
    }
    PayReply unused;
    PayReply& out = reply != nullptr ? *reply : unused;
    if (locals.get("resultCode") == "0000") {
        store_all(locals, out);
        store_host_all(locals, g_hostPayResp);
    } else {
        out.result_code = locals.get("resultCode");
        out.result_desc = locals.get("resultDesc");
        g_hostPayResp.resultCode = locals.get("resultCode");
        g_hostPayResp.resultDesc = locals.get("resultDesc");
    }
    return 1;
}
