// Any bytes as a server reply: parse, type-checked locals, the reply check, and the log
// masks; the same bytes as a JSON text for sign_content_build. Also checks that the
// envelope's own sign string equals sign_content_build of the styled text it sends.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

#include "gateway/digest.h"
#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/json_text.h"
#include "gateway/logger.h"
#include "platform/files.h"
#include "platform/program_paths.h"

namespace {

const OperationTexts kTexts{"/pay",     "Send pay request:", "Get pay response:", "parse failure",
                            "mismatch", "check object",      "to be verified",    "local mac"};

const std::vector<CheckMember> kMembers = {
    {"payResultCode", false}, {"ordStat", true},   {"chnlInfoList", false},
    {"termList", true},       {"signType", false}, {"resultCode", true},
};

GatewayClient make_client() {
    GatewayClient client;
    client.config.sign_type = "YES";
    client.mac_key = "fuzz-mac-key";
    client.pin_key = "MDEyMzQ1Njc4OWFiY2RlZkZFRENCQTk4";
    client.secret_key = "MDEyMzQ1Njc4OWFi";
    return client;
}

void check_request_side(const GatewayClient& client, const Json::Value& reply) {
    // A request of the reply's string members, as an operation would build one.
    Json::Value request(Json::objectValue);
    for (const std::string& name : reply.getMemberNames()) {
        if (reply[name].isString()) {
            request[name] = reply[name];
        }
    }
    envelope_set_detail(request, client, "ordDetail", json_string_or_empty(reply, "ordDetail"));
    envelope_set_password(request, client, json_string_or_empty(reply, "payPwd"));
    if (!envelope_sign_mac(client, request)) {
        __builtin_trap(); // every member is a string: it must sign
    }
    const std::string mac = request["signContent"].asString();
    request.removeMember("signContent");
    std::string sign_string;
    if (!sign_content_build(json_styled_write(request), sign_string) ||
        md5_base64(sign_string + client.mac_key) != mac) {
        __builtin_trap(); // the shortcut and the written text must sign alike
    }
}

// Every secret member, as the reader reads the name, at any depth, shows only asterisks
// (and a card number its last four characters).
bool secrets_masked(const Json::Value& value, int depth) {
    if (depth > 200) {
        return true;
    }
    if (value.isObject()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (envelope_secret_member(it.name())) {
                if (it->isString()) {
                    const std::string text = it->asString();
                    const size_t stars = text.find_first_not_of('*');
                    if (!text.empty() &&
                        (stars == 0 || (stars != std::string::npos && text.size() - stars > 4))) {
                        return false;
                    }
                } else if (!it->isNull() && !it->isObject() && !it->isArray()) {
                    return false;
                }
            }
            if (!secrets_masked(*it, depth + 1)) {
                return false;
            }
        }
    } else if (value.isArray()) {
        for (const Json::Value& element : value) {
            if (!secrets_masked(element, depth + 1)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const GatewayClient client = make_client();
    static unsigned runs = 0;
    if (runs++ == 0) {
        set_log_suffix("_envelope_fuzz");
    }
    if (runs % 4096 == 0) {
        // Every rejected reply logs a line; keep the file small over a long run.
        platform::remove_file(log_dir() + "/" + log_file_name());
    }

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string sign_string;
    sign_content_build(bytes, sign_string);
    const std::string masked = envelope_mask_text(bytes);
    Json::Value read;
    if (json_parse(bytes, read) && !secrets_masked(read, 0)) {
        // A secret the reader takes from the text: the logged text reads as the same members
        // with every secret masked.
        Json::Value reread;
        if (!json_parse(masked, reread) || !secrets_masked(reread, 0) ||
            reread.size() != read.size()) {
            __builtin_trap();
        }
    }

    ReplyLocals reply;
    if (!envelope_parse(kTexts, bytes, reply)) {
        return 0;
    }
    for (const std::string& name : reply.json().getMemberNames()) {
        reply.get(name.c_str());
        reply.utf8(name.c_str());
    }
    envelope_check(client, kTexts, reply, kMembers);
    envelope_mask_members(reply.json());
    // A value masked before it is written gives the text of the written value masked.
    if (envelope_mask_written(reply.json()) !=
        envelope_mask_text(json_styled_write(reply.json()))) {
        __builtin_trap();
    }
    check_request_side(client, reply.json());
    return 0;
}
