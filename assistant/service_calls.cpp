// The three calls of the assistant's log-in service, methods of AssistantSession.
#include "assistant/service_calls.h"

#include <chrono>
#include <json/value.h>

#include "assistant/assistant_session.h"
#include "assistant/random_digits.h"
#include "gateway/gateway.h"

namespace {

struct CallTexts {
    const char* operation; // appended to assistant_url
    const char* log_name;  // in "Send <name> request:" and "Get <name> response:"
    const char* secret;    // the member masked in the log lines, or null
};

constexpr CallTexts kBarcodeUrl{"getBarcodeUrl4spos", "getBarcodeUrl4spos", nullptr};
constexpr CallTexts kLoginInfo{"getLoginInfo4spos", "getLoginInfo4spos", nullptr};
constexpr CallTexts kLoginByAcc{"loginByAcc", "doLogin", "pwd"};

// The sign string of the request's members in ascending name order, as the service
// rebuilds it.
std::string sign_string_of(const Json::Value& request) {
    std::string sign_string;
    sign_content_build(json_styled_write(request), sign_string);
    return sign_string;
}

// Signs, posts and logs one request; true with the answer parsed into reply (an object),
// false when the exchange failed. exchanged tells whether an answer arrived at all.
bool exchange(const AssistantConfig& config, const CallTexts& texts, Json::Value request,
              Json::Value& reply, bool& exchanged) {
    exchanged = false;
    if (!is_valid_client_key(config.client_key)) {
        write_log(std::string(texts.log_name) +
                      ": no usable client key (assistant_client_key in serviceconfig.ini must "
                      "be 14 ASCII characters); nothing sent",
                  kLogAssistError);
        return false;
    }
    std::string sign_string = sign_string_of(request);
    request["signContent"] = md5_base64(sign_string + config.client_key);
    std::string body = json_styled_write(request);

    // Masked by the library's one mechanism, which knows the password member.
    Json::Value logged = envelope_mask_members(request);
    if (texts.secret) {
        logged.removeMember("signContent");
        sign_string = sign_string_of(logged);
        logged["signContent"] = request["signContent"];
    }
    write_log(std::string("Send ") + texts.log_name + " request:" + json_styled_write(logged),
              kLogAssistInfo);

    HttpClient client("client", config.ca_file);
    std::string answer;
    int result = client.post_bytes(config.assistant_url + texts.operation, body, answer);
    write_log(sign_string, kLogAssistSignString);
    write_log(std::string("Get ") + texts.log_name +
                  " response:" + (result == kHttpOk ? answer_log_text(answer) : std::string()),
              kLogAssistInfo);
    if (result != kHttpOk) {
        return false;
    }
    exchanged = true;
    return parse_answer(answer, reply);
}

// The member in the local code page when it is a JSON string; else the field stays empty.
void take(const Json::Value& reply, const char* name, std::string& field) {
    std::string text;
    if (json_string_member(reply, name, text)) {
        field = utf8_to_gbk(text);
    }
}

// resultDesc, then resultCode; false when resultCode is no string (nothing more is read).
bool take_result(const Json::Value& reply, std::string& code, std::string& desc) {
    take(reply, "resultDesc", desc);
    if (!reply.isMember("resultCode") || !reply["resultCode"].isString()) {
        return false;
    }
    take(reply, "resultCode", code);
    return true;
}

long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

std::string answer_log_text(const std::string& answer) {
    return utf8_to_gbk(envelope_mask_text(answer));
}

bool parse_answer(const std::string& answer, Json::Value& reply) {
    // The answer is UTF-8: parsed as it came, each text converted as it is taken.
    return json_parse(answer, reply) && reply.isObject();
}

void read_barcode_url_answer(const Json::Value& reply, BarcodeUrlResp& record) {
    if (take_result(reply, record.result_code, record.result_desc) &&
        record.result_code == "0000") {
        take(reply, "code", record.code);
        take(reply, "barcodeUrl", record.barcode_url);
    }
}

void read_login_info_answer(const Json::Value& reply, LoginInfoResp& record) {
    if (take_result(reply, record.result_code, record.result_desc) &&
        record.result_code == "0000") {
        take(reply, "loginStat", record.login_stat);
        if (record.login_stat == "1") {
            take(reply, "merId", record.mer_id);
            take(reply, "merDepId", record.mer_dep_id);
            take(reply, "merName", record.mer_name);
            take(reply, "depName", record.dep_name);
            take(reply, "mobile", record.mobile);
            take(reply, "name", record.name);
        }
    }
}

void read_login_by_acc_answer(const Json::Value& reply, LoginByAccResp& record) {
    if (take_result(reply, record.result_code, record.result_desc) &&
        record.result_code == "0000") {
        take(reply, "merId", record.mer_id);
        take(reply, "merDepId", record.mer_dep_id);
        take(reply, "merName", record.mer_name);
        take(reply, "depName", record.dep_name);
        take(reply, "userId", record.user_id);
        take(reply, "name", record.name);
    }
}

std::string request_timestamp(std::time_t seconds, int milliseconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[32];
    size_t n = std::strftime(buffer, sizeof buffer, "%Y%m%d%H%M%S", &local);
    return std::string(buffer, n) + std::to_string(milliseconds);
}

int AssistantSession::getBarcodeUrl4spos() {
    barcode_url_resp = BarcodeUrlResp();
    long long ms = now_ms();
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    Json::Value request(Json::objectValue);
    request["timestamp"] = request_timestamp(seconds, static_cast<int>(ms % 1000));
    // from the strong source: a generator seeded with the second gave two requests within
    // one second the same nonce, and anyone who knew the second knew the digits
    request["rand"] = random_digits(6);
    Json::Value reply;
    bool exchanged = false;
    if (!exchange(config, kBarcodeUrl, request, reply, exchanged)) {
        return exchanged ? 1 : 0;
    }
    read_barcode_url_answer(reply, barcode_url_resp);
    return 1;
}

int AssistantSession::getLoginInfo4spos(const std::string& code) {
    login_info_resp = LoginInfoResp();
    Json::Value request(Json::objectValue);
    request["code"] = code;
    Json::Value reply;
    bool exchanged = false;
    if (!exchange(config, kLoginInfo, request, reply, exchanged)) {
        return exchanged ? 1 : 0;
    }
    read_login_info_answer(reply, login_info_resp);
    return 1;
}

int AssistantSession::loginByAcc(const std::string& user_id, const std::string& password) {
    login_by_acc_resp = LoginByAccResp();
    Json::Value request(Json::objectValue);
    request["userType"] = "DEP";
    request["userId"] = user_id;
    request["pwd"] = password;
    Json::Value reply;
    bool exchanged = false;
    if (!exchange(config, kLoginByAcc, request, reply, exchanged)) {
        return exchanged ? 1 : 0;
    }
    read_login_by_acc_answer(reply, login_by_acc_resp);
    return 1;
}
