// pay: posts the running order with the chosen gateway and account code to "/pay".

#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/records/host_answers.h"
#include "gateway/records/pay.h"
#include "gateway/reply_table.h"
#include "platform/platform.h"

// Used by this file only as a possible target of the reply pointer; pay itself never names it.
PayReply g_payResp;

namespace {

const OperationTexts& pay_texts() {
    static const std::string parse_failure = gbk_text("支付数据解析失败");
    static const std::string mismatch = gbk_text("支付接口本地验签失败");
    static const OperationTexts texts{
        "/pay", "Send pay request:", "Get pay response:", parse_failure.c_str(), mismatch.c_str()};
    return texts;
}

// Every field of the host record but none for "payResultCode". "params", "payDate",
// "paySeq" and the offers are not covered by the server's MAC; "userId" is checked but
// stored nowhere.
using Row = ReplyRow<PayReply, PayResp>;
// The five order fields that can be dropped below, such as "ordSeq" and "chnlDate", are marked
// kWhenNotEmpty. That matters: once removed they also leave the check, whereas under kAlways they
// would enter it as empty values.
const std::vector<Row> kPayRows = {
    {"resultCode", &PayReply::result_code, &PayResp::resultCode, Checked::kByEnvelope},
    {"resultDesc", &PayReply::result_desc, &PayResp::resultDesc, Checked::kByEnvelope},
    {"payResultCode", &PayReply::pay_result_code, nullptr, Checked::kWhenNotEmpty},
    {"payResultDesc", &PayReply::pay_result_desc, &PayResp::payResultDesc,
     Checked::kWhenNotEmpty},
    {"merId", &PayReply::mer_id, &PayResp::merId, Checked::kWhenNotEmpty},
    {"merOrdId", &PayReply::mer_ord_id, &PayResp::merOrdId, Checked::kWhenNotEmpty},
    {"ordDate", &PayReply::ord_date, &PayResp::ordDate, Checked::kWhenNotEmpty},
    {"ordSeq", &PayReply::ord_seq, &PayResp::ordSeq, Checked::kWhenNotEmpty},
    {"chnlSeq", &PayReply::chnl_seq, &PayResp::chnlSeq, Checked::kWhenNotEmpty},
    {"ordStat", &PayReply::ord_stat, &PayResp::ordStat, Checked::kWhenNotEmpty},
    {"merDepId", &PayReply::mer_dep_id, &PayResp::merDepId, Checked::kWhenNotEmpty},
    {"merTermId", &PayReply::mer_term_id, &PayResp::merTermId, Checked::kWhenNotEmpty},
    {"merOrdDate", &PayReply::mer_ord_date, &PayResp::merOrdDate, Checked::kWhenNotEmpty},
    {"chnlDate", &PayReply::chnl_date, &PayResp::chnlDate, Checked::kWhenNotEmpty},
    {"addiInfo", &PayReply::addi_info, &PayResp::addiInfo, Checked::kWhenNotEmpty},
    {"ordAmt", &PayReply::ord_amt, &PayResp::ordAmt, Checked::kWhenNotEmpty},
    {"payDate", &PayReply::pay_date, &PayResp::payDate, Checked::kNo},
    {"paySeq", &PayReply::pay_seq, &PayResp::paySeq, Checked::kNo},
    {"params", &PayReply::params, &PayResp::params, Checked::kNo},
    {"mbrHasOpen", &PayReply::mbr_has_open, &PayResp::mbrHasOpen, Checked::kNo},
    {"addBonus", &PayReply::add_bonus, &PayResp::addBonus, Checked::kNo},
    {"bonus", &PayReply::bonus, &PayResp::bonus, Checked::kNo},
    {"invoiceHasOpen", &PayReply::invoice_has_open, &PayResp::invoiceHasOpen, Checked::kNo},
    {"invoiceAmt", &PayReply::invoice_amt, &PayResp::invoiceAmt, Checked::kNo},
    {"userId", nullptr, nullptr, Checked::kWhenNotEmpty},
    {"signType", nullptr, nullptr, Checked::kWhenNotEmpty},
};

// The order's gateway fields mean something only next to a payment state: without a
// "payResultCode" string they are neither read nor checked.
void drop_members_without_pay_state(ReplyLocals& reply) {
    // The test is for the type, not the content. An empty string counts as a payment state and
    // keeps the five members; a missing member, a null or a number does not, and they go.
    if (reply.json()["payResultCode"].isString()) {
        return;
    }
    // The change is made on a copy, and removing a name the reply lacks does nothing.
    Json::Value gated = reply.json();
    for (const char* name : {"ordSeq", "ordDate", "chnlSeq", "ordStat", "chnlDate"}) {
        gated.removeMember(name);
    }
    // Put back into the same object that the check and the storing read, so both see the reduced
    // reply.
    reply.set_json(std::move(gated));
}

} // namespace

// Calls the two halves of the exchange separately, because the reply has to be thinned out after
// it is received and before it is checked. The order is receive, drop, check, store. A null reply
// is allowed: the host record is filled all the same. On 0 this method has stored nothing in
// either record.
int GatewayClient::pay(PayRequest request, PayReply* reply) {
    Json::Value body(Json::objectValue);
    body["merTermId"] = request.mer_term_id;
    body["gateId"] = request.gate_id;
    body["merId"] = request.mer_id;
    // jsoncpp keeps the members of an object sorted by name, so the order of these assignments
    // does not show in the body.
    envelope_add_client_members(body, *this, kToken);
    body["merDepId"] = request.mer_dep_id;
    body["ordAmt"] = request.ord_amt;
    body["merOrdId"] = request.mer_ord_id;
    body["merOrdDate"] = request.mer_ord_date;
    body["accId"] = request.acc_id;
    envelope_add_client_members(body, *this, kVersionId | kSignType);
    // Optional members are left out when empty, so a payment without a user id has no "userId" at
    // all.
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
    // Must stay ahead of envelope_check, or the check would still include the members that are to
    // be ignored.
    drop_members_without_pay_state(locals);
    static const std::vector<CheckMember> check_members = check_members_of(kPayRows);
    if (!envelope_check(*this, texts, locals, check_members)) {
        return 0;
    }
    PayReply unused;
    // bankcard_create_order stores into g_hostPayResp as well, so a later call of either operation
    // can replace what this one left there. Read the record before starting the next payment.
    store_by_result(kPayRows, locals, reply != nullptr ? *reply : unused, g_hostPayResp);
    return 1;
}
