// pay_onsite: hands the running order to "/smsk_create_order" as an on-site collection
// order for the customer's mobile number.

#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/records/host_answers.h"
#include "gateway/records/onsite.h"
#include "gateway/reply_table.h"
#include "platform/platform.h"

// Builds a JSON body from the request, has envelope_exchange send it and judge the answer, then
// copies the accepted reply into the caller's record and the host's. One row table drives both the
// check and the storing. Nothing is stored here unless the exchange succeeds.
PayOnsiteReply g_payOnsiteResp;

namespace {

const OperationTexts& onsite_texts() {
    static const std::string parse_failure = gbk_text("支付数据解析失败");
    static const std::string mismatch = gbk_text("支付接口本地验签失败");
    static const OperationTexts texts{"/smsk_create_order", "Send pay_onsite request:",
                                      "Get pay_onsite response:", parse_failure.c_str(),
                                      mismatch.c_str()};
    return texts;
}

using Row = ReplyRow<PayOnsiteReply, PayOnsiteResp>;
// "ordStat" is marked kAlways where "signType" has kWhenNotEmpty, so a missing state still counts
// in the check. The "signType" row names no fields: it is checked but stored nowhere.
const std::vector<Row> kOnsiteRows = {
    {"resultCode", &PayOnsiteReply::result_code, &PayOnsiteResp::resultCode, Checked::kByEnvelope},
    {"resultDesc", &PayOnsiteReply::result_desc, &PayOnsiteResp::resultDesc, Checked::kByEnvelope},
    {"ordStat", &PayOnsiteReply::ord_stat, &PayOnsiteResp::ordStat, Checked::kAlways},
    {"signType", nullptr, nullptr, Checked::kWhenNotEmpty},
};

} // namespace

int GatewayClient::pay_onsite(PayOnsiteRequest request, PayOnsiteReply* reply) {
    Json::Value body(Json::objectValue);
    body["merId"] = request.mer_id;
    body["merDepId"] = request.mer_dep_id;
    body["merTermId"] = request.mer_term_id;
    body["merOrdDate"] = request.mer_ord_date;
    body["merOrdId"] = request.mer_ord_id;
    body["ordAmt"] = request.ord_amt;
    body["mobile"] = request.mobile;
    envelope_add_client_members(body, *this, kToken | kVersionId | kSignType);
    // An empty text here leaves the member out altogether, whereas an empty mobile still goes out
    // as "mobile":"".
    if (!request.addi_info.empty()) {
        body["addiInfo"] = request.addi_info;
    }
    if (!request.user_id.empty()) {
        body["userId"] = request.user_id;
    }
    envelope_set_detail(body, *this, "ordDetail", request.ord_detail);

    ReplyLocals locals;
    static const std::vector<CheckMember> check_members = check_members_of(kOnsiteRows);
    if (!envelope_exchange(*this, onsite_texts(), body, check_members, locals)) {
        return 0;
    }
    // A caller may pass null: the reply then lands in this throwaway record, and
    // g_hostPayOnsiteResp is filled all the same.
    PayOnsiteReply unused;
    store_whole_reply(kOnsiteRows, locals, reply != nullptr ? *reply : unused,
                      g_hostPayOnsiteResp);
    return 1;
}
