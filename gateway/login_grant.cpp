#include "gateway/login_grant.h"

#include <json/value.h>

#include "gateway/crypto.h"
#include "gateway/envelope.h"
#include "gateway/gate_list.h"
#include "gateway/gateway_client.h"
#include "gateway/json_text.h"
#include "platform/platform.h"

std::optional<std::string> GatewayClient::take_key_field(const Json::Value& reply, const char* name,
                                                         const std::string& sign_type) const {
    const std::string text = json_string_or_empty(reply, name);
    std::string value;
    if (sign_type == "YES") {
        if (!rsa_decrypt_file(text, private_key_path, value)) {
            return std::nullopt;
        }
    } else {
        value = utf8_to_gbk(text);
    }
    // A key is a text: the raw block holds it followed by zero bytes.
    const size_t zero = value.find('\0');
    if (zero != std::string::npos) {
        value.resize(zero);
    }
    return value;
}

namespace {

// A key the reply left out, sent empty or whose block decrypts to nothing counts as one
// that does not decrypt: kept empty, it would MAC with nothing and encrypt under zero bytes.
std::optional<std::string> take_key(const GatewayClient& client, const ReplyLocals& locals,
                                    const char* name, const std::string& sign_type) {
    std::optional<std::string> key = client.take_key_field(locals.json(), name, sign_type);
    if (key && key->empty()) {
        return std::nullopt;
    }
    return key;
}

} // namespace

LoginGrant read_login_grant(const GatewayClient& client, const ReplyLocals& locals) {
    LoginGrant grant;
    const std::string reply_sign_type = locals.get("signType");
    grant.mbr_has_open = locals.get("mbrHasOpen");
    grant.token = locals.get("token");
    grant.invalid_time = locals.get("invalidTime");
    grant.mac_key = take_key(client, locals, "macKey", reply_sign_type);
    grant.secret_key = take_key(client, locals, "secretKey", reply_sign_type);
    grant.pin_key = take_key(client, locals, "pinKey", reply_sign_type);
    std::string gate_type_map;
    if (json_string_member(locals.json(), "gateTypeMap", gate_type_map)) {
        grant.gates = parse_gate_type_map(gate_type_map);
    }
    return grant;
}
