// The sign-in: a request signed with the merchant's RSA key, a reply checked with the
// server's, the keys every later operation needs, the gateway list and the logo cache.

#include <exception>
#include <optional>
#include <utility>

#include <json/value.h>

#include "gateway/crypto.h"
#include "gateway/envelope.h"
#include "gateway/gate_list.h"
#include "gateway/gateway_client.h"
#include "gateway/http_client.h"
#include "gateway/json_text.h"
#include "gateway/logger.h"
#include "gateway/login_grant.h"
#include "gateway/logo_cache.h"
#include "gateway/records/login.h"
#include "platform/platform.h"

LoginRequest g_loginReq;
LoginReply g_loginResp;
std::vector<GateInfo> g_gateList;

namespace {

constexpr const char* kPath = "/user_login";
constexpr const char* kSendLabel = "Send user_login request:";
constexpr const char* kReceiveLabel = "Get user_login response:";

// The members that enter the reply check only when not empty; the three keys as received.
constexpr const char* kCheckMembers[] = {"signType",  "macKey",      "pinKey",     "token",
                                         "secretKey", "invalidTime", "gateTypeMap"};

// A failed sign-in must never read as the last good one: the caller judges it by the
// result code alone.
int fail_sign_in(LoginReply* reply) {
    reply->result_code.clear();
    reply->result_desc.clear();
    return 0;
}

Json::Value build_request(const GatewayClient& client, const LoginRequest& request) {
    Json::Value body(Json::objectValue);
    body["merId"] = request.mer_id;
    body["merDepId"] = request.mer_dep_id;
    body["merTermId"] = request.mer_term_id;
    body["deviceId"] = request.device_id;
    body["productId"] = client.config.product_id;
    body["versionId"] = client.config.version_id;
    body["deviceType"] = client.config.device_type;
    body["signType"] = client.config.sign_type;
    return body;
}

// "signContent": SHA1withRSA over the sign string's bytes as they stand (local code page).
bool sign_request(const GatewayClient& client, Json::Value& body) {
    std::string sign_string;
    std::string signature;
    if (!sign_content_build(json_styled_write(body), sign_string) ||
        !rsa_sign_file(sign_string, client.private_key_path, signature)) {
        return false;
    }
    body["signContent"] = signature;
    return true;
}

// The receive line follows the post whatever it gave, so a failed post leaves it too,
// with an empty reply text. 1 with the reply bytes (UTF-8), else 0.
int post_request(const GatewayClient& client, const Json::Value& body, std::string& reply_bytes) {
    const std::string text = json_styled_write(body);
    HttpClient http("client", client.config.ca_file);
    write_log(kSendLabel + envelope_mask_written(body), kLogInfo);
    const int result = http.post_bytes(client.config.server_url + kPath, text, reply_bytes);
    if (result != kHttpOk) {
        reply_bytes.clear();
    }
    write_log(kReceiveLabel + platform::utf8_to_gbk_text(envelope_mask_text(reply_bytes)), kLogInfo);
    return result == kHttpOk ? 1 : 0;
}

// The check object over the reply's UTF-8 texts as received: "resultCode" and "resultDesc"
// always, the others (read only from a "0000" reply) when not empty.
Json::Value check_object(const ReplyLocals& reply, bool code_is_success) {
    Json::Value check(Json::objectValue);
    check["resultCode"] = reply.utf8("resultCode");
    check["resultDesc"] = reply.utf8("resultDesc");
    if (code_is_success) {
        for (const char* name : kCheckMembers) {
            std::string value = reply.utf8(name);
            if (!value.empty()) {
                check[name] = std::move(value);
            }
        }
    }
    return check;
}

// The server's RSA signature over the check sign string in UTF-8. The sign string goes to
// the log with the keys masked, at the information level followed by a blank (the line
// thus shows two blanks before it, which log readers look for).
bool reply_verifies(const GatewayClient& client, const ReplyLocals& reply, bool code_is_text,
                    bool code_is_success) {
    const Json::Value check = check_object(reply, code_is_success);
    std::string sign_string;
    std::string logged;
    if (!sign_content_build(json_styled_write(check), sign_string) ||
        !sign_content_build(json_styled_write(envelope_mask_members(check)), logged)) {
        return false;
    }
    write_log(platform::utf8_to_gbk_text(logged), std::string(kLogInfo) + " ");
    // Of a reply whose result code is no text, not even the signature is read.
    const std::string signature = code_is_text ? reply.utf8("signContent") : std::string();
    return rsa_verify_file(sign_string, signature, client.public_key_path) == 1;
}

// The client's fields, then the reply record with its result code last, then the list.
void store_grant(GatewayClient& client, LoginGrant& grant, const ReplyLocals& locals,
                 LoginReply* reply) {
    client.mac_key = *grant.mac_key;
    client.token = grant.token;
    client.secret_key = *grant.secret_key;
    client.invalid_time = grant.invalid_time;
    client.pin_key = *grant.pin_key;

    reply->result_desc = locals.get("resultDesc");
    reply->mac_key = client.mac_key;
    reply->pin_key = client.pin_key;
    reply->invalid_time = client.invalid_time;
    reply->secret_key = client.secret_key;
    reply->token = client.token;
    reply->mbr_has_open = grant.mbr_has_open;
    reply->result_code = locals.get("resultCode");
    g_gateList = std::move(grant.gates);
}

int sign_in(GatewayClient& client, const LoginRequest& request, LoginReply* reply) {
    Json::Value body = build_request(client, request);
    if (!sign_request(client, body)) {
        // Unsigned it could only be refused; the merchant's key file is the cause.
        write_log(gbk_text("签到失败:请求签名失败，请检查商户私钥文件") + client.private_key_path,
                  kLogError);
        return fail_sign_in(reply);
    }
    std::string reply_bytes;
    if (post_request(client, body, reply_bytes) != 1) {
        return fail_sign_in(reply);
    }
    // A reply arrived: the gateways of an earlier sign-in are no longer current.
    g_gateList.clear();

    static const std::string parse_failure = gbk_text("签到数据解析失败");
    const OperationTexts texts{kPath, kSendLabel, kReceiveLabel, parse_failure.c_str(), ""};
    ReplyLocals locals;
    if (envelope_parse(texts, reply_bytes, locals) != 1) {
        return fail_sign_in(reply);
    }
    std::string result_code;
    const bool code_is_text = json_string_member(locals.json(), "resultCode", result_code);
    const bool code_is_success = code_is_text && result_code == "0000";
    LoginGrant grant;
    if (code_is_success) {
        grant = read_login_grant(client, locals);
    }

    if (client.config.sign_type == "YES" &&
        !reply_verifies(client, locals, code_is_text, code_is_success)) {
        write_log(gbk_text("签到失败:本地验签失败"), kLogError);
        return fail_sign_in(reply);
    }
    if (!code_is_success) {
        reply->result_code = locals.get("resultCode");
        reply->result_desc = locals.get("resultDesc");
        return 1;
    }
    if (!grant.has_all_keys()) {
        // A sign-in that does not yield all three keys has failed.
        write_log(gbk_text("签到失败:密钥解密失败"), kLogError);
        return fail_sign_in(reply);
    }
    store_grant(client, grant, locals, reply);
    refresh_logo_cache(g_gateList, client.config.ca_file);
    return 1;
}

} // namespace

int GatewayClient::user_login(LoginRequest request, LoginReply* reply) {
    try {
        return sign_in(*this, request, reply);
    } catch (const std::exception& error) {
        // Only allocation can throw here, and this runs on a thread of its own.
        write_log(std::string("user_login: ") + error.what(), kLogError);
        return fail_sign_in(reply);
    }
}
