// bonus_check and order_bonus: membership points for a paid order.

#include <json/value.h>

#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/logger.h"
#include "gateway/records/bonus.h"
#include "platform/platform.h"

BonusCheckRequest g_bonusCheckReq;
BonusCheckReply g_bonusCheckResp;
OrderBonusRequest g_orderBonusReq;
OrderBonusReply g_orderBonusResp;

namespace {

const OperationTexts& bonus_check_texts() {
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
                                      "sign_content_build",
                                      "toBeVerify",
                                      kLogLocalSign};
    return texts;
}

// "ordDate" is checked but stored nowhere.
const std::vector<CheckMember> kBonusCheckMembers = {
    {"ordId", true},     {"ordDate", true},   {"ordSeq", true},
    {"bonusFlag", true}, {"signType", false},
};

const std::vector<CheckMember> kOrderBonusMembers = {
    {"signType", false},
};

} // namespace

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
    if (!request.addi_info.empty()) {
        body["addiInfo"] = request.addi_info;
    }
    envelope_set_detail(body, *this, "ordDetail", request.ord_detail);

    ReplyLocals locals;
    if (!envelope_exchange(*this, bonus_check_texts(), body, kBonusCheckMembers, locals)) {
        return 0;
    }

    // The whole reply, whatever its result code: a member it lacks empties its field.
    reply->result_code = locals.get("resultCode");
    reply->result_desc = locals.get("resultDesc");
    reply->ord_id = locals.get("ordId");
    reply->ord_seq = locals.get("ordSeq");
    reply->bonus_flag = locals.get("bonusFlag");
    return 1;
}

int GatewayClient::order_bonus(OrderBonusRequest request, OrderBonusReply* reply) {
    Json::Value body(Json::objectValue);
    envelope_add_client_members(body, *this, kToken);
    body["ordDate"] = request.ord_date;
    body["ordSeq"] = request.ord_seq;
    body["userId"] = request.user_id;
    // The server takes this request without a version.
    envelope_add_client_members(body, *this, kSignType);

    ReplyLocals locals;
    if (!envelope_exchange(*this, order_bonus_texts(), body, kOrderBonusMembers, locals)) {
        return 0;
    }

    reply->result_code = locals.get("resultCode");
    reply->result_desc = locals.get("resultDesc");
    return 1;
}
