// trans_notify: reports to "/trans_notify" what an outside payment library did with an
// order that the server's pay opened.

#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/records/notify.h"
#include "gateway/reply_table.h"
#include "platform/platform.h"

NotifyRequest g_notifyReq;
NotifyReply g_notifyResp;

namespace {

const OperationTexts& notify_texts() {
    static const std::string parse_failure = gbk_text("支付数据解析失败");
    static const std::string mismatch = gbk_text("通知接口本地验签失败");
    // "tran_notify" in the receive label is how this line has always read.
    static const OperationTexts texts{"/trans_notify", "Send trans_notify request:",
                                      "Get tran_notify response:", parse_failure.c_str(),
                                      mismatch.c_str()};
    return texts;
}

// Only the code and text are covered, and the reply's own sign type when given.
const std::vector<ReplyRow<NotifyReply>> kNotifyRows = {
    {"resultCode", &NotifyReply::result_code, nullptr, Checked::kByEnvelope},
    {"resultDesc", &NotifyReply::result_desc, nullptr, Checked::kByEnvelope},
    {"signType", nullptr, nullptr, Checked::kWhenNotEmpty},
};

} // namespace

int GatewayClient::trans_notify(NotifyRequest request, NotifyReply* reply) {
    Json::Value body(Json::objectValue);
    envelope_add_client_members(body, *this, kToken | kVersionId | kSignType);
    body["payDate"] = request.pay_date;
    body["paySeq"] = request.pay_seq;
    body["chnlDate"] = request.chnl_date;
    body["chnlSeq"] = request.chnl_seq;
    body["chnlRespCode"] = request.chnl_resp_code;
    body["chnlRespMsg"] = request.chnl_resp_msg;
    body["gateId"] = request.gate_id;
    if (!request.pay_account.empty()) {
        body["payAccount"] = request.pay_account;
    }
    if (!request.addi_info.empty()) {
        body["addiInfo"] = request.addi_info;
    }
    // The channel's own response texts travel in UTF-8, whatever the sign type; the MAC
    // is taken over these bytes.
    if (!request.chnl_resp_code.empty()) {
        body["chnlRespCode"] = gbk_to_utf8(request.chnl_resp_code);
    }
    if (!request.chnl_resp_msg.empty()) {
        body["chnlRespMsg"] = gbk_to_utf8(request.chnl_resp_msg);
    }

    ReplyLocals locals;
    static const std::vector<CheckMember> check_members = check_members_of(kNotifyRows);
    if (!envelope_exchange(*this, notify_texts(), body, check_members, locals)) {
        return 0;
    }
    NotifyReply unused;
    store_whole_reply(kNotifyRows, locals, reply != nullptr ? *reply : unused);
    return 1;
}
