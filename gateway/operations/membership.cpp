// trans_get_membership and trans_check_smscode_membership: the membership dialogs' two
// server calls, on one shared request record.

#include <json/value.h>

#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/logger.h"
#include "gateway/records/member.h"
#include "gateway/reply_table.h"
#include "platform/platform.h"

// Both calls take the same request type, so one record can serve the two in turn; the replies
// differ in shape and have a record each.
MemberRequest g_memberReq;
MemberInfoReply g_memberInfoResp;
SmsCodeReply g_smsCodeResp;

namespace {

// Both operations label their check lines without the prefix of the invoice and bonus
// checks.

const OperationTexts& member_info_texts() {
    static const std::string parse_failure = gbk_text("会员信息获取回复数据解析失败");
    static const std::string mismatch = gbk_text("查询接口本地验签失败");
    // The log labels carry the method's name, not the server path: "/mbr_get_member_info" shows up
    // as trans_get_membership.
    static const OperationTexts texts{"/mbr_get_member_info",
                                      "Send trans_get_membership request:",
                                      "Get trans_get_membership response:",
                                      parse_failure.c_str(),
                                      mismatch.c_str(),
                                      kLogSignContentBuildBare,
                                      kLogToBeVerifyBare,
                                      kLogLocalSign};
    return texts;
}

const OperationTexts& sms_code_texts() {
    static const std::string parse_failure = gbk_text("会员卡获取短信回复数据解析失败");
    static const std::string mismatch = gbk_text("查询接口本地验签失败");
    // Despite the word "check" in the label, the path is the one that sends a code, and the
    // request built by member_request contains no code that could be compared.
    static const OperationTexts texts{"/mbr_send_sms_code",
                                      "Send trans_check_smscode_membership request:",
                                      "Get trans_check_smscode_membership response:",
                                      parse_failure.c_str(),
                                      mismatch.c_str(),
                                      kLogSignContentBuildBare,
                                      kLogToBeVerifyBare,
                                      kLogLocalSign};
    return texts;
}

// The three member fields enter the check even when empty, so a reply without a "memberRealName"
// is still checked with an empty value for it.
const std::vector<ReplyRow<MemberInfoReply>> kMemberInfoRows = {
    {"resultCode", &MemberInfoReply::result_code, nullptr, Checked::kByEnvelope},
    {"resultDesc", &MemberInfoReply::result_desc, nullptr, Checked::kByEnvelope},
    {"memberInfo", &MemberInfoReply::member_info, nullptr, Checked::kAlways},
    {"userId", &MemberInfoReply::user_id, nullptr, Checked::kAlways},
    {"memberRealName", &MemberInfoReply::member_real_name, nullptr, Checked::kAlways},
    {"signType", nullptr, nullptr, Checked::kWhenNotEmpty},
};

// The reply has nothing to store but its outcome; no code comes back to the caller through this
// table.
const std::vector<ReplyRow<SmsCodeReply>> kSmsCodeRows = {
    {"resultCode", &SmsCodeReply::result_code, nullptr, Checked::kByEnvelope},
    {"resultDesc", &SmsCodeReply::result_desc, nullptr, Checked::kByEnvelope},
    {"signType", nullptr, nullptr, Checked::kWhenNotEmpty},
};

// Both requests: no "versionId", nothing encrypted or converted.
Json::Value member_request(const GatewayClient& client, const MemberRequest& request) {
    // "accNo" and "merId" are assigned even when empty, so both members are present in every
    // request. The token comes from the client at each call, which is why the body is built anew
    // instead of being kept.
    Json::Value body(Json::objectValue);
    envelope_add_client_members(body, client, kToken);
    body["accNo"] = request.acc_no;
    envelope_add_client_members(body, client, kSignType);
    body["merId"] = request.mer_id;
    return body;
}

} // namespace

// Runs the exchange with the shared request body and copies the member's data out only when it
// succeeded. On 0 the caller's record is unchanged and may still describe a member looked up
// earlier, so the return value has to be tested first. The reply pointer must not be null.
int GatewayClient::trans_get_membership(MemberRequest request, MemberInfoReply* reply) {
    static const std::vector<CheckMember> check_members = check_members_of(kMemberInfoRows);
    ReplyLocals locals;
    if (!envelope_exchange(*this, member_info_texts(), member_request(*this, request),
                           check_members, locals)) {
        return 0;
    }
    store_whole_reply(kMemberInfoRows, locals, *reply);
    return 1;
}

// Differs from trans_get_membership only in its texts, its table and its reply type; a change to
// member_request therefore affects both calls.
int GatewayClient::trans_check_smscode_membership(MemberRequest request, SmsCodeReply* reply) {
    static const std::vector<CheckMember> check_members = check_members_of(kSmsCodeRows);
    ReplyLocals locals;
    if (!envelope_exchange(*this, sms_code_texts(), member_request(*this, request),
                           check_members, locals)) {
        return 0;
    }
    store_whole_reply(kSmsCodeRows, locals, *reply);
    return 1;
}
