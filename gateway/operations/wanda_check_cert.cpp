// wanda_check_cert: asks whether an identity credential has a commercial-insurance number.

#include <json/value.h>

#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/records/cert.h"
#include "gateway/reply_table.h"
#include "platform/platform.h"

CertCheckRequest g_certCheckReq;
CertCheckReply g_certCheckResp;

namespace {

// The parse-failure text is the revoke operation's, as the server's peers know it.
const OperationTexts& cert_texts() {
    static const std::string parse_failure = gbk_text("撤销订单回复数据解析失败");
    static const std::string mismatch = gbk_text("查询接口本地验签失败");
    static const OperationTexts texts{"/wanda_check_cert", "Send wanda_check_cert request:",
                                      "Get wanda_check_cert response:", parse_failure.c_str(),
                                      mismatch.c_str()};
    return texts;
}

const std::vector<ReplyRow<CertCheckReply>> kCertRows = {
    {"resultCode", &CertCheckReply::result_code, nullptr, Checked::kByEnvelope},
    {"resultDesc", &CertCheckReply::result_desc, nullptr, Checked::kByEnvelope},
    {"isShangbaoNo", &CertCheckReply::is_shangbao_no, nullptr, Checked::kWhenNotEmpty},
    {"shangbaoNo", &CertCheckReply::shangbao_no, nullptr, Checked::kWhenNotEmpty},
    {"signType", nullptr, nullptr, Checked::kWhenNotEmpty},
};

} // namespace

int GatewayClient::wanda_check_cert(CertCheckRequest request, CertCheckReply* reply) {
    Json::Value body(Json::objectValue);
    envelope_add_client_members(body, *this, kToken | kVersionId);
    body["certType"] = request.cert_type;
    body["certNo"] = request.cert_no;
    envelope_add_client_members(body, *this, kSignType);
    // The server reads the holder name in UTF-8, whatever the sign type; it is signed so.
    if (!request.name.empty()) {
        body["name"] = gbk_to_utf8(request.name);
    }

    ReplyLocals locals;
    static const std::vector<CheckMember> check_members = check_members_of(kCertRows);
    if (!envelope_exchange(*this, cert_texts(), body, check_members, locals)) {
        return 0;
    }
    store_whole_reply(kCertRows, locals, *reply);
    return 1;
}
