// trans_query: the state of one merchant order, with its payment-channel records, from
// "/trans_query". A "0000" answer also refreshes the host pay answer and the pay reply's
// offers, so that what reaches the host is the queried state.

#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/json_text.h"
#include "gateway/records/host_answers.h"
#include "gateway/records/pay.h"
#include "gateway/records/query.h"
#include "platform/platform.h"

QueryRequest g_queryReq;
QueryReply g_queryResp;

namespace {

const OperationTexts& query_texts() {
    static const std::string parse_failure = gbk_text("查询数据解析失败");
    static const std::string mismatch = gbk_text("查询接口本地验签失败");
    static const OperationTexts texts{"/trans_query", "Send trans_query request:",
                                      "Get trans_query response:", parse_failure.c_str(),
                                      mismatch.c_str()};
    return texts;
}

// The offers never enter the server's MAC; the list enters as the text received.
const std::vector<CheckMember> kQueryCheckMembers = {
    {"ordSeq", false},     {"ordDate", false},  {"ordAmt", false},   {"chnlInfoList", false},
    {"ordStat", false},    {"merId", false},    {"merDepId", false}, {"merTermId", false},
    {"merOrdDate", false}, {"merOrdId", false}, {"signType", false},
};

bool is_string_member(const Json::Value& object, const char* name) {
    std::string ignored;
    return json_string_member(object, name, ignored);
}

// The order's state and what hangs on it are read only from a "0000" answer, and the
// sequence, amount, date and list only next to a state text; what is not read is
// neither stored nor checked.
void drop_unread_members(ReplyLocals& reply) {
    Json::Value gated = reply.json();
    if (json_string_or_empty(gated, "resultCode") != "0000") {
        gated.removeMember("ordStat");
    }
    if (!is_string_member(gated, "ordStat")) {
        for (const char* name : {"ordSeq", "ordAmt", "ordDate", "chnlInfoList"}) {
            gated.removeMember(name);
        }
    }
    reply.set_json(std::move(gated));
}

// The list arrives as a text holding a JSON array; anything else gives no records.
std::vector<ChnlInfo> channel_records(const ReplyLocals& reply) {
    std::vector<ChnlInfo> list;
    Json::Value parsed;
    if (!json_parse(reply.utf8("chnlInfoList"), parsed) || !parsed.isArray()) {
        return list;
    }
    for (const Json::Value& element : parsed) {
        // A null element, or one that is no object, gives a record of empty texts.
        ChnlInfo info;
        info.chnl_seq = json_string_or_empty(element, "chnlSeq");
        info.pay_result_desc = utf8_to_gbk(json_string_or_empty(element, "payResultDesc"));
        info.pay_stat = json_string_or_empty(element, "payStat");
        info.pay_amt = json_string_or_empty(element, "payAmt");
        info.chnl_id = json_string_or_empty(element, "chnlId");
        info.pay_seq = json_string_or_empty(element, "paySeq");
        info.pay_date = json_string_or_empty(element, "payDate");
        info.chnl_date = json_string_or_empty(element, "chnlDate");
        list.push_back(std::move(info));
    }
    return list;
}

void store_query(const ReplyLocals& r, std::vector<ChnlInfo> list, QueryReply& reply) {
    reply.result_code = r.get("resultCode");
    reply.result_desc = r.get("resultDesc");
    reply.ord_stat = r.get("ordStat");
    reply.ord_date = r.get("ordDate");
    reply.ord_seq = r.get("ordSeq");
    reply.chnl_info_list = std::move(list);
    reply.mer_id = r.get("merId");
    reply.mer_dep_id = r.get("merDepId");
    reply.mer_term_id = r.get("merTermId");
    reply.mer_ord_date = r.get("merOrdDate");
    reply.mer_ord_id = r.get("merOrdId");
    reply.ord_amt = r.get("ordAmt");
    reply.mbr_has_open = r.get("mbrHasOpen");
    reply.add_bonus = r.get("addBonus");
    reply.bonus = r.get("bonus");
    reply.invoice_has_open = r.get("invoiceHasOpen");
    reply.invoice_amt = r.get("invoiceAmt");
}

// "addiInfo", "params", "payDate" and "paySeq" keep what the pay reply left there.
void store_host(const ReplyLocals& r, const ChnlInfo& first, PayResp& host) {
    host.resultCode = r.get("resultCode");
    host.resultDesc = r.get("resultDesc");
    host.ordStat = r.get("ordStat");
    host.ordSeq = r.get("ordSeq");
    host.merId = r.get("merId");
    host.merDepId = r.get("merDepId");
    host.merTermId = r.get("merTermId");
    host.merOrdDate = r.get("merOrdDate");
    host.merOrdId = r.get("merOrdId");
    host.ordDate = r.get("ordDate");
    host.ordAmt = r.get("ordAmt");
    host.payResultDesc = first.pay_result_desc;
    host.chnlDate = first.chnl_date;
    host.chnlSeq = first.chnl_seq;
    host.mbrHasOpen = r.get("mbrHasOpen");
    host.addBonus = r.get("addBonus");
    host.bonus = r.get("bonus");
    host.invoiceHasOpen = r.get("invoiceHasOpen");
    host.invoiceAmt = r.get("invoiceAmt");
}

void store_offers(const ReplyLocals& r, PayReply& pay) {
    pay.mbr_has_open = r.get("mbrHasOpen");
    pay.add_bonus = r.get("addBonus");
    pay.bonus = r.get("bonus");
    pay.invoice_has_open = r.get("invoiceHasOpen");
    pay.invoice_amt = r.get("invoiceAmt");
}

} // namespace

int GatewayClient::trans_query(QueryRequest request, QueryReply* reply) {
    Json::Value body(Json::objectValue);
    body["merOrdDate"] = request.mer_ord_date;
    body["merTermId"] = request.mer_term_id;
    body["merId"] = request.mer_id;
    envelope_add_client_members(body, *this, kToken);
    body["merDepId"] = request.mer_dep_id;
    body["merOrdId"] = request.mer_ord_id;
    envelope_add_client_members(body, *this, kVersionId | kSignType);

    const OperationTexts& texts = query_texts();
    ReplyLocals locals;
    if (!envelope_receive(*this, texts, body, locals)) {
        return 0;
    }
    drop_unread_members(locals);
    std::vector<ChnlInfo> list = channel_records(locals);
    if (!envelope_check(*this, texts, locals, kQueryCheckMembers)) {
        return 0;
    }
    QueryReply unused;
    QueryReply& out = reply != nullptr ? *reply : unused;
    if (locals.get("resultCode") == "0000") {
        const ChnlInfo first = list.empty() ? ChnlInfo{} : list.front();
        store_query(locals, std::move(list), out);
        store_host(locals, first, g_hostPayResp);
        store_offers(locals, g_payResp);
    } else {
        g_hostPayResp.resultCode = locals.get("resultCode");
        g_hostPayResp.resultDesc = locals.get("resultDesc");
        out.result_code = locals.get("resultCode");
        out.result_desc = locals.get("resultDesc");
    }
    return 1;
}
