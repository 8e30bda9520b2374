// bonus_check and order_bonus: membership points for a paid order.

#include <json/value.h>

#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/logger.h"
#include "gateway/records/bonus.h"
#include "gateway/reply_table.h"
#include "platform/platform.h"

// Neither operation below names these process-wide records: each works on its own copy of the
// request and on the reply its caller points to.
BonusCheckRequest g_bonusCheckReq;
BonusCheckReply g_bonusCheckResp;
OrderBonusRequest g_orderBonusReq;
OrderBonusReply g_orderBonusResp;

namespace {

const OperationTexts& bonus_check_texts() {
    // Both strings are static and declared before texts, so the character pointers taken from them
    // stay valid for as long as texts itself. All three are built on the first call and reused
    // after it.
    static const std::string parse_failure = gbk_text("订单积分检查回复数据解析失败");
    static const std::string mismatch = gbk_text("查询接口本地验签失败");
    static const OperationTexts texts{"/bonus_check", "Send bonus_check request:",
                                      "Get bonus_check response:",
                                      parse_failure.c_str(),
                                      mismatch.c_str(),
                                      kLogSignContentBuild,
                                      kLogToBeVerify,
                                      kLogLocalSignJoined};
    return texts;
}

// The parse-failure text is the membership information's, and so are the check labels:
// no product word before the first two, a blank in the third.
const OperationTexts& order_bonus_texts() {
    static const std::string parse_failure = gbk_text("会员信息获取回复数据解析失败");
    static const std::string mismatch = gbk_text("查询接口本地验签失败");
    static const OperationTexts texts{"/order_bonus", "Send order_bonus request:",
                                      "Get order_bonus response:",
                                      parse_failure.c_str(),
                                      mismatch.c_str(),
                                      kLogSignContentBuildBare,
                                      kLogToBeVerifyBare,
                                      kLogLocalSign};
    return texts;
}

// "ordDate" is checked but stored nowhere.
const std::vector<ReplyRow<BonusCheckReply>> kBonusCheckRows = {
    {"resultCode", &BonusCheckReply::result_code, nullptr, Checked::kByEnvelope},
    {"resultDesc", &BonusCheckReply::result_desc, nullptr, Checked::kByEnvelope},
    {"ordId", &BonusCheckReply::ord_id, nullptr, Checked::kAlways},
    {"ordDate", nullptr, nullptr, Checked::kAlways},
    {"ordSeq", &BonusCheckReply::ord_seq, nullptr, Checked::kAlways},
    {"bonusFlag", &BonusCheckReply::bonus_flag, nullptr, Checked::kAlways},
    {"signType", nullptr, nullptr, Checked::kWhenNotEmpty},
};

// No row carries data of its own here: what the caller's record receives is the result code and
// its description, while "signType" has no target field and serves the check alone.
const std::vector<ReplyRow<OrderBonusReply>> kOrderBonusRows = {
    {"resultCode", &OrderBonusReply::result_code, nullptr, Checked::kByEnvelope},
    {"resultDesc", &OrderBonusReply::result_desc, nullptr, Checked::kByEnvelope},
    {"signType", nullptr, nullptr, Checked::kWhenNotEmpty},
};

} // namespace

// Builds the body, lets the envelope send it and check the answer, and copies the answer out only
// after that. The reply pointer must be valid, since it is dereferenced without a test. On a
// return of 0 the caller's record still holds what it held before the call.
int GatewayClient::bonus_check(BonusCheckRequest request, BonusCheckReply* reply) {
    Json::Value body(Json::objectValue);
    envelope_add_client_members(body, *this, kToken);
    body["merId"] = request.mer_id;
    body["merDepId"] = request.mer_dep_id;
    body["merTermId"] = request.mer_term_id;
    body["merOrdDate"] = request.mer_ord_date;
    body["merOrdId"] = request.mer_ord_id;
    body["accId"] = request.acc_id;
    body["ordAmt"] = request.ord_amt;
    envelope_add_client_members(body, *this, kSignType | kVersionId);
    // Unlike the invoice check, an empty pay type stays out of this request.
    if (!request.ord_pay_type.empty()) {
        body["ordPayType"] = request.ord_pay_type;
    }
    // An empty text leaves the member out altogether instead of sending "addiInfo" as an empty
    // string.
    if (!request.addi_info.empty()) {
        body["addiInfo"] = request.addi_info;
    }
    envelope_set_detail(body, *this, "ordDetail", request.ord_detail);

    ReplyLocals locals;
    // Derived from the same table that drives the storing below, so a row added to kBonusCheckRows
    // reaches both the check and the record. Being static, the list is built once, on the first
    // call.
    static const std::vector<CheckMember> check_members = check_members_of(kBonusCheckRows);
    if (!envelope_exchange(*this, bonus_check_texts(), body, check_members, locals)) {
        return 0;
    }
    store_whole_reply(kBonusCheckRows, locals, *reply);
    return 1;
}

// Needs both the date and the sequence of the order. The record filled by bonus_check keeps
// "ordSeq" but not "ordDate", so it cannot supply both; the record filled by pay has fields for
// the two. As above, reply must not be null and is written only on the way to returning 1.
int GatewayClient::order_bonus(OrderBonusRequest request, OrderBonusReply* reply) {
    Json::Value body(Json::objectValue);
    envelope_add_client_members(body, *this, kToken);
    body["ordDate"] = request.ord_date;
    body["ordSeq"] = request.ord_seq;
    body["userId"] = request.user_id;
    // The server takes this request without a version.
    envelope_add_client_members(body, *this, kSignType);

    ReplyLocals locals;
    static const std::vector<CheckMember> check_members = check_members_of(kOrderBonusRows);
    if (!envelope_exchange(*this, order_bonus_texts(), body, check_members, locals)) {
        return 0;
    }
    store_whole_reply(kOrderBonusRows, locals, *reply);
    return 1;
}
