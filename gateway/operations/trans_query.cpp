// trans_query: the state of one merchant order, with its payment-channel records, from
// "/trans_query". A "0000" answer also refreshes the host pay answer and the pay reply's
// offers, so that what reaches the host is the queried state.

#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/json_text.h"
#include "gateway/records/host_answers.h"
#include "gateway/records/pay.h"
#include "gateway/records/query.h"
#include "gateway/reply_lists.h"
#include "gateway/reply_table.h"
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

// The offers never enter the server's MAC; the list enters as the text received and is
// stored apart. The host record's "payResultDesc", "chnlDate" and "chnlSeq" come from the
// first channel record; "addiInfo", "params", "payDate" and "paySeq" keep what the pay
// reply left there.
using Row = ReplyRow<QueryReply, PayResp>;
const std::vector<Row> kQueryRows = {
    {"resultCode", &QueryReply::result_code, &PayResp::resultCode, Checked::kByEnvelope},
    {"resultDesc", &QueryReply::result_desc, &PayResp::resultDesc, Checked::kByEnvelope},
    {"ordStat", &QueryReply::ord_stat, &PayResp::ordStat, Checked::kWhenNotEmpty},
    {"ordDate", &QueryReply::ord_date, &PayResp::ordDate, Checked::kWhenNotEmpty},
    {"ordSeq", &QueryReply::ord_seq, &PayResp::ordSeq, Checked::kWhenNotEmpty},
    {"chnlInfoList", nullptr, nullptr, Checked::kWhenNotEmpty},
    {"merId", &QueryReply::mer_id, &PayResp::merId, Checked::kWhenNotEmpty},
    {"merDepId", &QueryReply::mer_dep_id, &PayResp::merDepId, Checked::kWhenNotEmpty},
    {"merTermId", &QueryReply::mer_term_id, &PayResp::merTermId, Checked::kWhenNotEmpty},
    {"merOrdDate", &QueryReply::mer_ord_date, &PayResp::merOrdDate, Checked::kWhenNotEmpty},
    {"merOrdId", &QueryReply::mer_ord_id, &PayResp::merOrdId, Checked::kWhenNotEmpty},
    {"ordAmt", &QueryReply::ord_amt, &PayResp::ordAmt, Checked::kWhenNotEmpty},
    {"mbrHasOpen", &QueryReply::mbr_has_open, &PayResp::mbrHasOpen, Checked::kNo},
    {"addBonus", &QueryReply::add_bonus, &PayResp::addBonus, Checked::kNo},
    {"bonus", &QueryReply::bonus, &PayResp::bonus, Checked::kNo},
    {"invoiceHasOpen", &QueryReply::invoice_has_open, &PayResp::invoiceHasOpen, Checked::kNo},
    {"invoiceAmt", &QueryReply::invoice_amt, &PayResp::invoiceAmt, Checked::kNo},
    {"signType", nullptr, nullptr, Checked::kWhenNotEmpty},
};

// A "0000" answer refreshes the pay reply's offers too.
const std::vector<ReplyRow<PayReply>> kOfferRows = {
    {"mbrHasOpen", &PayReply::mbr_has_open, nullptr, Checked::kNo},
    {"addBonus", &PayReply::add_bonus, nullptr, Checked::kNo},
    {"bonus", &PayReply::bonus, nullptr, Checked::kNo},
    {"invoiceHasOpen", &PayReply::invoice_has_open, nullptr, Checked::kNo},
    {"invoiceAmt", &PayReply::invoice_amt, nullptr, Checked::kNo},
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
    std::vector<ChnlInfo> list = parse_channel_list(locals.utf8("chnlInfoList"));
    static const std::vector<CheckMember> check_members = check_members_of(kQueryRows);
    if (!envelope_check(*this, texts, locals, check_members)) {
        return 0;
    }
    QueryReply unused;
    QueryReply& out = reply != nullptr ? *reply : unused;
    if (store_by_result(kQueryRows, locals, out, g_hostPayResp)) {
        const ChnlInfo first = list.empty() ? ChnlInfo{} : list.front();
        out.chnl_info_list = std::move(list);
        g_hostPayResp.payResultDesc = first.pay_result_desc;
        g_hostPayResp.chnlDate = first.chnl_date;
        g_hostPayResp.chnlSeq = first.chnl_seq;
        store_whole_reply(kOfferRows, locals, g_payResp);
    }
    return 1;
}
