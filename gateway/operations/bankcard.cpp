// The bank-card terminal channel: the signed-in payment terminals of a store from
// "/bankcard_get_term_list", and the order pushed to the chosen one through
// "/bankcard_create_order".

#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/json_text.h"
#include "gateway/logger.h"
#include "gateway/records/bankcard.h"
#include "gateway/records/host_answers.h"
#include "gateway/reply_lists.h"
#include "gateway/reply_table.h"
#include "platform/platform.h"

TermListRequest g_termListReq;
TermListReply g_termListResp;
BankcardOrderReply g_bankcardOrderResp;

namespace {

const OperationTexts& term_list_texts() {
    static const std::string parse_failure = gbk_text("查询终端列表回复数据解析失败");
    static const std::string mismatch = gbk_text("查询接口本地验签失败");
    // Its check also traces the check object, its sign string and the local MAC.
    static const OperationTexts texts{"/bankcard_get_term_list",
                                      "Send bankcard_get_term_list request:",
                                      "Get bankcard_get_term_list response:",
                                      parse_failure.c_str(),
                                      mismatch.c_str(),
                                      kLogSignContentBuildBare,
                                      kLogToBeVerifyBare,
                                      kLogLocalSign};
    return texts;
}

const OperationTexts& create_order_texts() {
    static const std::string parse_failure = gbk_text("支付数据解析失败");
    static const std::string mismatch = gbk_text("支付接口本地验签失败");
    static const OperationTexts texts{
        "/bankcard_create_order", "Send bankcard_create_order request:",
        "Get bankcard_create_order response:", parse_failure.c_str(), mismatch.c_str()};
    return texts;
}

// "termList" enters with the held text, also when empty; the list is stored apart.
const std::vector<ReplyRow<TermListReply>> kTermListRows = {
    {"resultCode", &TermListReply::result_code, nullptr, Checked::kByEnvelope},
    {"resultDesc", &TermListReply::result_desc, nullptr, Checked::kByEnvelope},
    {"termList", nullptr, nullptr, Checked::kAlways},
    {"signType", nullptr, nullptr, Checked::kWhenNotEmpty},
};

using OrderRow = ReplyRow<BankcardOrderReply, PayResp>;
const std::vector<OrderRow> kCreateOrderRows = {
    {"resultCode", &BankcardOrderReply::result_code, &PayResp::resultCode, Checked::kByEnvelope},
    {"resultDesc", &BankcardOrderReply::result_desc, &PayResp::resultDesc, Checked::kByEnvelope},
    {"ordStat", &BankcardOrderReply::ord_stat, &PayResp::ordStat, Checked::kWhenNotEmpty},
    {"signType", nullptr, nullptr, Checked::kWhenNotEmpty},
};

// Appends the entries of a "termList" text (a JSON array, or null for none) and returns
// the text as the check takes it: empty unless it held an array or null.
std::string read_term_list(const ReplyLocals& reply, std::vector<TermInfo>& entries) {
    std::string text;
    if (!json_string_member(reply.json(), "termList", text) || !parse_term_list(text, entries)) {
        return std::string();
    }
    return text;
}

} // namespace

int GatewayClient::bankcard_get_term_list(TermListRequest request, TermListReply* reply) {
    TermListReply unused;
    TermListReply& out = reply != nullptr ? *reply : unused;
    // Reset first, so that no failure can leave an earlier call's terminals to choose from.
    out.result_code.clear();
    out.result_desc.clear();
    out.term_list.clear();

    Json::Value body(Json::objectValue);
    envelope_add_client_members(body, *this, kToken);
    body["merId"] = request.mer_id;
    body["merDepId"] = request.mer_dep_id;
    envelope_add_client_members(body, *this, kSignType);

    const OperationTexts& texts = term_list_texts();
    ReplyLocals locals;
    if (!envelope_receive(*this, texts, body, locals)) {
        return 0;
    }
    // Stored as read, before the check; a refused MAC still returns 0, which callers
    // look at first.
    store_whole_reply(kTermListRows, locals, out);
    Json::Value checked = locals.json();
    checked["termList"] = read_term_list(locals, out.term_list);
    locals.set_json(std::move(checked));
    static const std::vector<CheckMember> check_members = check_members_of(kTermListRows);
    return envelope_check(*this, texts, locals, check_members);
}

int GatewayClient::bankcard_create_order(BankcardOrderRequest request, BankcardOrderReply* reply) {
    Json::Value body(Json::objectValue);
    body["merTermId"] = request.mer_term_id;
    body["gateId"] = request.gate_id;
    body["merId"] = request.mer_id;
    envelope_add_client_members(body, *this, kToken);
    body["merDepId"] = request.mer_dep_id;
    body["ordAmt"] = request.ord_amt;
    body["merOrdId"] = request.mer_ord_id;
    body["merOrdDate"] = request.mer_ord_date;
    body["pushUserId"] = request.push_user_id;
    envelope_add_client_members(body, *this, kVersionId | kSignType);
    if (!request.user_id.empty()) {
        body["userId"] = request.user_id;
    }
    if (!request.addi_info.empty()) {
        body["addiInfo"] = request.addi_info;
    }
    envelope_set_detail(body, *this, "ordDetail", request.ord_detail);

    static const std::vector<CheckMember> check_members = check_members_of(kCreateOrderRows);
    ReplyLocals locals;
    if (!envelope_exchange(*this, create_order_texts(), body, check_members, locals)) {
        return 0;
    }
    BankcardOrderReply unused;
    store_by_result(kCreateOrderRows, locals, reply != nullptr ? *reply : unused, g_hostPayResp);
    return 1;
}
