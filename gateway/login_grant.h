#pragma once
// What a "0000" sign-in reply hands out: the token, the validity time, the three keys
// (decrypted where the reply says they are encrypted) and the gateway list. Read from the
// parsed reply before its check, kept only once the reply passed it.

#include <optional>
#include <string>
#include <vector>

#include "gateway/records/login.h"

class GatewayClient;
class ReplyLocals;

struct LoginGrant {
    std::string mbr_has_open;
    std::string token;
    std::string invalid_time;
    // Each key as it is stored; none when the reply left it out, sent it empty, or its
    // block did not decrypt or decrypted to nothing.
    std::optional<std::string> mac_key;
    std::optional<std::string> secret_key;
    std::optional<std::string> pin_key;
    std::vector<GateInfo> gates;

    // A sign-in that does not yield all three keys has failed.
    bool has_all_keys() const { return mac_key && secret_key && pin_key; }
};

// The grant of a parsed "0000" reply, the keys taken by GatewayClient::take_key_field with
// the reply's own "signType" (so with the client's private_key_path). Never throws but for
// allocation.
LoginGrant read_login_grant(const GatewayClient& client, const ReplyLocals& reply);
